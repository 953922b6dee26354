// The user's home folder: HOME, else the password database's, else the program's own folder.
#pragma once

#include <string>

// The home folder of the password database's entry for the user; empty without one.
std::string passwd_home();
// The folder the running program's file lies in; empty when it cannot be told.
std::string program_folder();
// HOME when it is set and not empty, else passwd_home(), else program_folder().
std::string user_home();
