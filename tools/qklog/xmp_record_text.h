// The decoded XMP record as text for people: one "field: value" per line.
#pragma once

#include <string>

#include "qk_xmp.h"

std::string DescribeXmpRecord(const XmpMetadata& meta);
