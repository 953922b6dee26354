// The installed program started without a configuration of its own: it runs on
// a copy of the shipped configuration in the user's folder.
#pragma once

#include <string>

// The folder of the shipped configuration and its picture: the install
// prefix's share/dravilune, compiled in. Tests point it elsewhere.
extern const char* shipped_data_dir;

// $XDG_CONFIG_HOME/dravilune, or .config/dravilune in user_home(); empty when
// neither XDG_CONFIG_HOME nor a home folder is known.
std::string user_config_dir();

// The text the first run writes: the shipped configuration with scale=2 in
// GENERAL, unless it sets a scale itself.
std::string first_run_text(const std::string& shipped, bool sets_scale);

// Takes main's arguments. Started with an argument, with a dravilune.ini in the
// working directory, or without a shipped configuration, it does nothing: the
// configuration is looked up as always. Otherwise the shipped configuration and
// its picture are copied into user_config_dir() unless a dravilune.ini is there
// already, and that folder becomes the working directory. When it cannot be
// written the program runs in the shipped folder instead, with a message.
void settle_configuration(int argc, char** argv);
