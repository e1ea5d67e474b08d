// The registry-script runner: writes or removes the keys and values a registry script describes.
//
// The grammar is the subset the module's scripts use:
//   script  := (ROOT '{' entries '}')*          ROOT: HKCR, HKCU, HKLM or their long names
//   entries := entry*
//   entry   := 'val' NAME '=' 's' STRING        a named REG_SZ value of the enclosing key
//            | [FLAG] NAME ['=' 's' STRING] ['{' entries '}']
//                                              a key, its default value and its contents
//   FLAG    := 'NoRemove' | 'ForceRemove' | 'Delete'
// NAME is a bare word or a STRING; a STRING is single-quoted with '' standing for one quote.
// Keywords and root names are matched without regard to case. %NAME% is replaced, before
// anything else, by the value of the variable of that name (matched without regard to case),
// with each single quote of the value doubled so that the value reaches the registry unchanged;
// %% stands for one percent sign.
//
// Registration opens or creates each key and writes its values in script order; a ForceRemove
// key that exists is first deleted with its whole subtree; a Delete key is deleted with its
// subtree and not written. The first failing registry call ends the run; the script is then run
// for unregistration and the registration failure is returned.
//
// Unregistration walks the script depth first: named values are deleted (a missing value is no
// error); a key is deleted after its subkeys unless it is NoRemove or still has subkeys the script
// does not name; a key that does not exist is skipped, and so are Delete keys. The first failing
// registry call ends the run and is returned.
//
// The script is parsed whole before the registry is touched: a malformed script (unbalanced
// braces, an unterminated string, an unknown keyword or root, an unknown variable, an empty key
// name or one containing a backslash, nesting deeper than 64 keys) writes nothing and gives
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
