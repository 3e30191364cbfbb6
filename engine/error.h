// The one run-time error type of the table engine and of everything built on it.
//
// It carries what the page program's error handler needs to build its message and to
// recognise the cases it treats specially: the component that raised it ("DBFCDX" for
// table and index errors), a sub-code (1012 with "Corruption detected" marks a damaged
// index), the operating-system error code, the file and the operation.
//
// Three situations are not errors of this kind but status results: a division by zero
// (yields 0), an open refused because another process holds the file, and a refused
// append lock (both set the network-error flag, see neterr()).
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

enum class Severity { Warning = 1, Error = 2 };

// Generic error classes, as xBase run-time systems number them.
enum GenCode : int {
  EG_ARG = 1,
  EG_BOUND = 2,
  EG_ZERODIV = 5,
  EG_NUMERR = 6,
  EG_CREATE = 20,
  EG_OPEN = 21,
  EG_CLOSE = 22,
  EG_READ = 23,
  EG_WRITE = 24,
  EG_CORRUPTION = 32,
  EG_DATATYPE = 33,
  EG_DATAWIDTH = 34,
  EG_NOTABLE = 35,
  EG_SHARED = 39,
  EG_UNLOCKED = 40,
  EG_APPENDLOCK = 40,
  EG_LOCK = 41,
  EG_SYNTAX = 50,
  EG_NOFUNC = 51,
  EG_NOVAR = 52,
};

// Sub-code of the index driver for a damaged index file.
inline constexpr int SUB_CORRUPTION = 1012;

// Further sub-codes of the table driver.
inline constexpr int SUB_OPEN = 1001;        // "Open error" (osCode says why)
inline constexpr int SUB_CREATE = 1004;      // "Create error"
inline constexpr int SUB_READ = 1010;        // "Read error"
inline constexpr int SUB_WRITE = 1011;       // "Write error"
inline constexpr int SUB_BADTABLE = 1019;    // a table file whose header cannot be right
inline constexpr int SUB_DATATYPE = 1020;    // "Data type error"
inline constexpr int SUB_DATAWIDTH = 1021;   // "Data width error" (a number too wide for its field)
inline constexpr int SUB_UNLOCKED = 1022;    // "Lock required"
inline constexpr int SUB_EXCLUSIVE = 1023;   // "Exclusive required"
inline constexpr int SUB_APPENDLOCK = 1024;  // "Append lock failed"
inline constexpr int SUB_READONLY = 1025;    // "Write not allowed"
inline constexpr int SUB_NOFIELD = 1003;     // "Variable does not exist" (unknown field)
inline constexpr int SUB_EXPR = 1449;        // "Syntax error" and other expression failures
inline constexpr int SUB_NOORDER = 1201;     // an operation that needs an active index tag
inline constexpr const char* DRIVER_NAME = "DBFCDX";

class RtError : public std::runtime_error {
 public:
  RtError(std::string component, int genCode, int subCode, std::string description, std::string filename = {},
          std::string operation = {}, int osCode = 0, Severity severity = Severity::Error)
      : std::runtime_error(description),
        severity(severity),
        component(std::move(component)),
        genCode(genCode),
        subCode(subCode),
        osCode(osCode),
        description(std::move(description)),
        filename(std::move(filename)),
        operation(std::move(operation)) {}

  Severity severity;
  std::string component;  // "DBFCDX" for table errors, "BASE" for the rest
  int genCode;            // GenCode
  int subCode;
  int osCode;  // errno of the failed system call, 0 when none
  std::string description;
  std::string filename;
  std::string operation;
};

// The damaged-index error that the login hub recognises and repairs.
inline RtError corruption_error(const std::string& filename, const std::string& operation) {
  return RtError(DRIVER_NAME, EG_CORRUPTION, SUB_CORRUPTION, "Corruption detected", filename, operation);
}

}  // namespace engine
