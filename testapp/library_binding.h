// Finds the expression library by file name at run time and resolves the two functions the
// window calls. VORMAPP links against nothing of the library, so it starts without it and can
// say what is missing instead of failing to start.
#ifndef VORMAPP_LIBRARY_BINDING_H
#define VORMAPP_LIBRARY_BINDING_H

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vormapp {

using ExpresAFunction = double (*)(const char* text);
using ChkexprAFunction = std::int16_t (*)(const char* text);

// The file the program looks for, and the environment variable that names another file instead.
inline constexpr char library_file_name[] = "libVORMA32.so";
inline constexpr char library_variable[] = "VORMA32_LIBRARY";
// A system with only the library's runtime files installed has just the versioned name.
inline constexpr char library_soname[] = VORMA32_SONAME;

struct LibraryBinding {
  ExpresAFunction expres = nullptr;    // ExpresA, or null when binding failed
  ChkexprAFunction chkexpr = nullptr;  // ChkexprA, or null when binding failed
  QString loaded_file;                 // the file that was opened, empty if none was
  QString problem;                     // what went wrong, for the user; empty on success

  bool bound() const { return expres != nullptr && chkexpr != nullptr; }
};

// The places tried, in order: the file named by VORMA32_LIBRARY alone when it is set; otherwise
// libVORMA32.so beside the program; in ../lib beside it (the installed layout) under that name
// and under its versioned name, which a runtime-only install has alone; and then wherever the
// system's loader looks, under both names.
QStringList library_candidates(const QString& program_dir);

// Opens the first candidate that loads, and resolves both functions from it. A file that loads
// but lacks either function ends the search with a report and is closed again; a library that
// binds is never closed, so it keeps its variables for the life of the process.
LibraryBinding bind_library(const QString& program_dir);

}  // namespace vormapp

#endif  // VORMAPP_LIBRARY_BINDING_H
