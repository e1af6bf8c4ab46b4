// The exception codes the fault report describes: each code's system name and
// the report's description of it. Portable: the support tool reads the report
// back with the same table.
#pragma once

#include <cstdint>

// The description the fault report gives an exception code ("Unknow code ."
// for codes it does not know).
const char* ExceptionCodeDescription(uint32_t exceptionCode);

// "EXCEPTION_ACCESS_VIOLATION", ...; null for a code the table lacks.
const char* ExceptionCodeName(uint32_t exceptionCode);
