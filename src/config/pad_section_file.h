// A section of the configuration file (the PAD section, the pads whose offer
// of the learning was declined) written into it, the rest of it kept.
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
// The same for the section of any name (matched as the INI reader does,
// A-Z as a-z).
std::string with_section(const std::string& text, const std::string& section,
                         const std::vector<std::pair<std::string, std::string>>& entries);
// The file at path rewritten so, its former bytes kept in path + ".bak"; a
// missing file is made with the section alone. False, with a line on standard
// output saying why, when it could not be written: the file is then as it was.
bool write_pad_section(const std::string& path,
                       const std::vector<std::pair<std::string, std::string>>& entries);
// The same for the section of any name; the line on standard output begins
// with what ("The pad", "The declined offer").
bool write_section(const std::string& path, const std::string& section,
                   const std::vector<std::pair<std::string, std::string>>& entries,
                   const std::string& what);

// The section that names the pads whose offer was declined, a line
// "declined=NAME" for each.
extern const char* const pad_offer_section;
