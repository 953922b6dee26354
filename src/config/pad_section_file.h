// The PAD section written into the configuration file, the rest of it kept.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The text of a configuration file with its PAD section (every header of it,
// with the lines under each) replaced by one holding these entries, in the
// place of the first; appended at the end when the file has none. Every other
// byte stays as it is; the new lines end as the file's first line does.
std::string with_pad_section(const std::string& text,
                             const std::vector<std::pair<std::string, std::string>>& entries);
// The file at path rewritten so, its former bytes kept in path + ".bak"; a
// missing file is made with the section alone. False, with a line on standard
// output saying why, when it could not be written: the file is then as it was.
bool write_pad_section(const std::string& path,
                       const std::vector<std::pair<std::string, std::string>>& entries);
