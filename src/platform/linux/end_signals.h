#pragma once
// SIGTERM and SIGINT, the usual way to end a saver or the idle watch, as one more source of the
// event loop: the saver's backends end its windows as the platform's close of a window does, so
// that the saver gives back its context and the process ends through its own loop, with status 0;
// a program without windows ends its children and its loop.
//  [~] emulated: the end of the session that the platform would announce, by a signalfd

namespace linux_host {

// Blocks the two signals in the calling thread, which the threads it starts later inherit, and
// adds their source to the main loop; on either, end is called. Called before the process starts
// a thread; a later call only changes what is called (the Wayland supervisor, which connects as
// the saver does, ends its children instead of windows).
void watch_end_signals(void (*end)());

}  // namespace linux_host
