// The program's entry: the runtime's start-up has run, static initialisation included.
#include <windows.h>

#include "host/entry_and_modes.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { saver_entry(); }
