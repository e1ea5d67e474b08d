// Joins the multithreaded apartment for its lifetime. A fixture declares it as its first member, so
// the apartment exists before any other member registers class objects and outlives their
// revocation.
#pragma once

#include <gtest/gtest.h>

#include "platform/platform.h"

class ComApartment {
public:
    ComApartment() {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        EXPECT_TRUE(SUCCEEDED(hr)) << "CoInitializeEx: 0x" << std::hex << static_cast<unsigned long>(hr);
    }
    ~ComApartment() { CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};
