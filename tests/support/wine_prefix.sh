# shellcheck shell=bash
# Sourced by whatever needs a Wine prefix of its own (the worlds of the Windows tests, the
# installer test's 32-bit Windows, bench/wine_cpu.sh):
#     boot_wine_prefix WINESERVER LOADER LOG SECONDS
# makes the prefix $WINEPREFIX, of the kind that WINEARCH and the rest of the environment ask
# for, starts its persistent wineserver and boots it with LOADER's wineboot within SECONDS, both
# writing to LOG; its status is wineboot's.
boot_wine_prefix() {
    mkdir -p "$WINEPREFIX"
    timeout 300 "$1" -p </dev/null >>"$3" 2>&1
    timeout "$4" "$2" wineboot -i </dev/null >>"$3" 2>&1
}
