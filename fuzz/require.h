#pragma once
// A broken property ends the run as a crash, so that libFuzzer keeps the input. fuzz_context
// describes the input for the report; each target sets it once per input, so that the checks
// themselves build no text.
#include <cstdio>
#include <cstdlib>
#include <string>

inline std::string fuzz_context;

[[noreturn]] inline void broken(const std::string& what) {
    std::fprintf(stderr, "property broken: %s: %s\n", fuzz_context.c_str(), what.c_str());
    std::abort();
}

inline void require(bool holds, const char* what) {
    if (!holds) broken(what);
}
