// A DLL that is no system DLL, for the variant of the check module that imports from it.
extern "C" __declspec(dllexport) int CheckHelperValue() { return 1; }
