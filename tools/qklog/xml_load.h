// The verdict of the library's own XML loader, where the build has it.
#pragma once

#include <optional>
#include <string>

// XMLParse::Load's result for the file on Windows; nothing where the library's
// XML classes are not built (the portable core has only the screening).
std::optional<bool> LibraryLoads(const std::string& path);
