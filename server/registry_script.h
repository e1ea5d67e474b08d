// The registry-script runner: writes or removes the keys and values a registry script describes.
//
// The grammar is the registrar's:
//   script  := (ROOT '{' entries '}')*     ROOT: HKCR, HKCU, HKLM, HKU, HKCC or their long names
//   entries := entry*
//   entry   := ['NoRemove'] 'val' NAME '=' DATA          a named value of the enclosing key
//            | [FLAG] ['NoRemove'] NAME ['=' DATA] ['{' entries '}']
//                                              a key, its default value and its contents
//   FLAG    := 'ForceRemove' | 'Delete'
//   DATA    := 's' TEXT                        REG_SZ
//            | 'd' TEXT                        REG_DWORD: decimal, or hexadecimal as &H1F
//            | 'b' TEXT                        REG_BINARY: pairs of hexadecimal digits
//            | 'm' TEXT                        REG_MULTI_SZ: strings separated by \0
// NAME and TEXT are bare words or STRINGs; a STRING is single-quoted with '' standing for one
// quote, and a bare word runs to the next white space. The value name '' is the default value.
// Keywords, types and root names are matched without regard to case. %NAME% is replaced, before
// anything else, by the value of the variable of that name (matched without regard to case),
// with each single quote of the value doubled so that the value reaches the registry unchanged;
// %% stands for one percent sign.
//
// Registration opens or creates each key and writes its values in script order; a ForceRemove
// key that exists is first deleted with its whole subtree; a Delete key is deleted with its
// subtree and neither it nor its block is written. Neither keyword deletes the shared keys AppID,
// CLSID, Component Categories, FileType, Interface, Hardware, Mime, SAM, SECURITY, SYSTEM,
// Software or TypeLib. The first failing registry call ends the run; the script is then run for
// unregistration and the registration failure is returned.
//
// Unregistration walks the script depth first: named values are deleted unless NoRemove (a
// missing value is no error); a key is deleted after its subkeys unless it is NoRemove or still
// has subkeys the script does not name; a key that does not exist is skipped. ForceRemove and
// Delete keys are treated as plain keys. The first failing registry call ends the run and is
// returned.
//
// The script is parsed whole before the registry is touched: a malformed script (unbalanced
// braces, an unterminated string, an unknown keyword, type or root, data that does not convert
// to its type, an unknown variable, an empty key name or one containing a backslash, nesting
// deeper than 64 keys) writes nothing and gives
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA).
#pragma once

#include <vector>

#include "platform/platform.h"
#include "server/wide_string.h"

struct ScriptVariable {
    WString name;
    WString value;
};

HRESULT RunRegistryScript(const WString& script, const std::vector<ScriptVariable>& variables,
                          bool doRegister);
