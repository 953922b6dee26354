// SIGTERM, SIGINT and SIGHUP: requests to end the program through its exit
// sequence, taken in by the main loop's wait and nowhere else.
#pragma once

#include <sys/select.h>
#include <sys/time.h>

// Installs the handler for the three (one the process inherited as ignored
// stays ignored) and blocks them in this thread, so in every thread started
// later too (SDL's). Called first at start-up; once is enough.
void hold_stop_signals();
// True once one of them has arrived.
bool stop_requested();
// select() with the three let in for the wait only: one that arrived earlier
// or arrives during the wait ends it at once (-1, EINTR). Before
// hold_stop_signals it is a plain select().
int stop_signals_select(int nfds, fd_set* readable, fd_set* writable, struct timeval* wait);
// Back to the mask the process started with, for a program about to replace
// this one (the shell, the selector). A request pending until then is
// recorded.
void release_stop_signals();
