/*
 * Finds settings by scanning kSettingTable linearly, by id or property key; the first match wins.
 */
#include "lfx/setting_table.h"

const SettingRow* SettingRowOf(SettingId setting) {
    for (const SettingRow& row : kSettingTable)
        if (row.id == setting) return &row;
    return nullptr;
}

const SettingRow* SettingRowOfKey(const PROPERTYKEY& key) {
    for (const SettingRow& row : kSettingTable)
        if (IsSameKey(key, *row.key)) return &row;
    return nullptr;
}

SettingId SettingOfKey(const PROPERTYKEY& key) {
    // A key outside the table has no row, so null becomes None here.
    const SettingRow* row = SettingRowOfKey(key);
    return row != nullptr ? row->id : SettingId::None;
}
