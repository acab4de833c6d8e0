#pragma once
// Whether a settings file still reads back as the client wrote it: every
// line is blank, a section header or a key line in the form the client's
// writer produces (names and values plain, or one clean quoted text), no
// section or key appears twice, the text is UTF-8, the last line ends, and
// every value the client reads as a number or a rectangle parses as one.

#include <string>
#include <vector>

// The faults of the file's content, each naming its line; empty when sound.
std::vector<std::string> CheckIniText(const std::string &content);

// The faults of every settings file "????????.INI" (any letter case) in
// folder, each prefixed with the file's name; a file that cannot be read
// is a fault too.
std::vector<std::string> CheckIniFolder(const std::string &folder);
