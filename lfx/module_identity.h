// The module's identity: the class id of ZAVOLFX, the id of its interface IZAVOLFX, the type
// library's id and the application id the class key names. This is the one definition the code
// uses; the registry scripts receive the ids as replacement variables (server/module_scripts.cpp).
// zavolfxapo.idl spells the first three out again, since widl cannot read C++; the type library
// tests check that the compiled library carries exactly these ids.
//
// It lives beside the effect host's registration record, which names the class; the COM server
// above takes the ids from here. Header-only constants.
#pragma once

#include "platform/platform.h"

// {CEDCD345-8C2C-4928-B8C9-AE867372A7CF}
inline constexpr CLSID CLSID_ZAVOLFX = {
    0xCEDCD345, 0x8C2C, 0x4928, {0xB8, 0xC9, 0xAE, 0x86, 0x73, 0x72, 0xA7, 0xCF}};
// {F838149A-8501-4BDF-8278-5C51CF973A46}
inline constexpr IID IID_IZAVOLFX = {
    0xF838149A, 0x8501, 0x4BDF, {0x82, 0x78, 0x5C, 0x51, 0xCF, 0x97, 0x3A, 0x46}};
// {D7902A3C-78D7-473F-B65E-A226D5402D20}, version 1.0.
inline constexpr GUID LIBID_ZAVOLFXAPOLib = {
    0xD7902A3C, 0x78D7, 0x473F, {0xB6, 0x5E, 0xA2, 0x26, 0xD5, 0x40, 0x2D, 0x20}};
// {638DCC8C-E875-4C17-B81A-8497EA21FB92}. No script writes a key for it.
inline constexpr GUID APPID_ZAVOLFXAPO = {
    0x638DCC8C, 0xE875, 0x4C17, {0xB8, 0x1A, 0x84, 0x97, 0xEA, 0x21, 0xFB, 0x92}};
