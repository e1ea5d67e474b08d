#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "host_fixture.h"
#include "lfx/chain_stages.h"
#include "lfx/setting_table.h"

namespace {

using SettingTableTest = HostFixture;

std::set<SettingId> NamedByStages(SettingId (ChainStageRow::*list)[kMaxStageSettings]) {
    std::set<SettingId> named;
    for (const ChainStageRow& stage : kChainStages)
        for (SettingId setting : stage.*list)
            if (setting != SettingId::None) named.insert(setting);
    return named;
}

// Checks that every setting has exactly one row with its own key and name, that every setting a
// stage names has a row, and that every number a row reads is read by some stage at Initialize
// (the switch of all effects and the class id string have readers of their own there).
TEST_F(SettingTableTest, OneRowPerSettingAndEveryStageListCovered) {
    std::set<SettingId> ids;
    std::set<std::string> names;
    for (const SettingRow& row : kSettingTable) {
        EXPECT_TRUE(ids.insert(row.id).second) << row.name;
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_EQ(&row, SettingRowOfKey(*row.key)) << row.name;
        EXPECT_EQ(row.type == VT_UI4, row.rule != ReadRule::PostMixEffectClass) << row.name;
    }
    for (auto id = static_cast<int>(SettingId::None) + 1; id <= static_cast<int>(SettingId::Component3Param1); ++id)
        EXPECT_NE(nullptr, SettingRowOf(static_cast<SettingId>(id))) << id;
    EXPECT_EQ(nullptr, SettingRowOf(SettingId::None));

    const std::set<SettingId> initialized = NamedByStages(&ChainStageRow::initializeReaders);
    for (SettingId setting : initialized) EXPECT_NE(nullptr, SettingRowOf(setting));
    for (SettingId setting : NamedByStages(&ChainStageRow::notificationKeys)) EXPECT_EQ(1u, initialized.count(setting));
    for (const SettingRow& row : kSettingTable) {
        const bool ownReader = row.id == SettingId::SysFxDisabled || row.id == SettingId::PostMixEffect;
        EXPECT_EQ(!ownReader, initialized.count(row.id) == 1) << row.name;
    }
}

// Checks each row's first value against a fresh object, and that the latch in the hold takes
// over exactly the latched rows: a pending value of a row that does not latch has no active
// copy, and every latched one becomes active.
TEST_F(SettingTableTest, InitialValuesAndTheLatchFollowTheRows) {
    CreateObject();
    EffectSettings& settings = Seam().settings;
    for (const SettingRow& row : kSettingTable) {
        if (row.type != VT_UI4) continue;
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.initial, row.target.In(settings)->load());
        if (row.Latches()) {
            EXPECT_EQ(row.initial, (settings.*row.target.latched).Active());
        }
    }
    std::uint32_t value = 100;
    for (const SettingRow& row : kSettingTable)
        if (row.type == VT_UI4) row.target.In(settings)->store(++value);
    Seam().ConfigureWhileHolding();
    value = 100;
    for (const SettingRow& row : kSettingTable) {
        if (row.type != VT_UI4) continue;
        ++value;
        if (row.Latches()) {
            EXPECT_EQ(value, (settings.*row.target.latched).Active()) << row.name;
        }
    }
}

#ifndef _WIN32
// The table docs/settings.md shows, one line per row.
std::string DocumentLine(const SettingRow& row) {
    const char* absent = row.rule == ReadRule::PostMixEffectClass ? "not suppressed"
                         : row.fallback == Fallback::StoreZero ? "0"
                                                               : "the last value read";
    std::ostringstream line;
    line << "| `" << row.name << "` | " << (row.type == VT_UI4 ? "VT_UI4" : "VT_LPWSTR") << " | "
         << (row.type == VT_UI4 ? std::to_string(row.initial) : std::string("-")) << " | " << absent << " | "
         << (row.Latches() ? "yes" : "no") << " | " << row.readBy << " | " << row.values << " | ";
    if (row.outside == nullptr) {
        line << "any |";
    } else {
        line << row.low << " to " << row.high << "; " << row.outside << " |";
    }
    return line.str();
}

// Checks that the settings table of the docs is the table the module reads, row for row.
TEST(SettingTableDocs, DocsListEveryRowAsTheModuleReadsIt) {
    std::ifstream file(ZAVO_SOURCE_DIR "/docs/settings.md");
    ASSERT_TRUE(file) << "docs/settings.md";
    std::ostringstream text;
    text << file.rdbuf();
    std::string expected;
    for (const SettingRow& row : kSettingTable) {
        expected += DocumentLine(row) + "\n";
        EXPECT_NE(std::string::npos, text.str().find(DocumentLine(row) + "\n")) << DocumentLine(row);
    }
    EXPECT_NE(std::string::npos, text.str().find(expected)) << "the rows in the table's order:\n" << expected;
}
#else
#include "tests/support/skipped_in_this_build.h"
SKIPPED_IN_THIS_BUILD(TEST, SettingTableDocs, DocsListEveryRowAsTheModuleReadsIt, "reads the source tree's docs")
#endif

}  // namespace
