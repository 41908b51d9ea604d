#pragma once
// Opening an address outside the game: a web page, a mail to the team, the
// game's store page. Only http, https, mailto and market (the store app)
// addresses are opened; anything else is an error line. The address goes to
// xdg-open as a single argument (no shell ever sees it), and the game does
// not wait for it: finished openers are collected by later frame polls.

#include <string>

namespace pd {

// True when the address was handed on (or, headless, logged).
bool openUrl(const std::string& url);

// Headless runs open nothing: they log "open url: <url>" instead.
void setHeadless(bool headless);
bool isHeadless();

// Openers started and not yet collected.
int runningUrlOpeners();

}  // namespace pd
