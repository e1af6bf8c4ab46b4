/*
 * Gives no verdict, so a caller goes by its own checks alone.
 */
#include "xml_load.h"

std::optional<bool> LibraryLoads(const std::string&) { return std::nullopt; }
