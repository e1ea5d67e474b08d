// An INF file as Wine's setupapi opens it, for the Windows tests of the driver package.
#pragma once

// setupapi.h needs the Windows types first.
#include "platform/platform.h"
#include <setupapi.h>

#include <string>
#include <vector>

namespace inf_test {

// An open INF file, closed with the object; open() is false when setupapi refused it, and
// errorLine() then names the line.
class Inf {
public:
    explicit Inf(const std::wstring& path) {
        handle_ = SetupOpenInfFileW(path.c_str(), nullptr, INF_STYLE_WIN4, &errorLine_);
    }
    ~Inf() {
        if (handle_ != INVALID_HANDLE_VALUE) SetupCloseInfFile(handle_);
    }
    Inf(const Inf&) = delete;
    Inf& operator=(const Inf&) = delete;
    HINF handle() const { return handle_; }
    bool open() const { return handle_ != INVALID_HANDLE_VALUE; }
    UINT errorLine() const { return errorLine_; }

private:
    HINF handle_ = INVALID_HANDLE_VALUE;
    UINT errorLine_ = 0;
};

// The names of the file's sections, in setupapi's order.
inline std::vector<std::wstring> Sections(HINF inf) {
    std::vector<std::wstring> sections;
    for (UINT i = 0;; ++i) {
        wchar_t name[256];
        UINT needed = 0;
        if (!SetupEnumInfSectionsW(inf, i, name, 256, &needed)) break;
        sections.push_back(name);
    }
    return sections;
}

}  // namespace inf_test
