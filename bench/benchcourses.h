#pragma once
// Stored courses for the benchmarks: rows in the store's packages and courses tables, written on the
// default connection in one transaction.
#include <QString>

namespace benchcourses {

inline constexpr const char *kWords[] = {"pointers", "memory", "arrays",  "strings", "functions",
                                         "loops",    "recursion", "structs", "files",   "bits",
                                         "macros",   "linking",   "threads", "sockets"};
inline constexpr int kWordCount = int(sizeof kWords / sizeof *kWords);

// A 24-digit hexadecimal id made from n.
QString Id(int n);

// Adds count courses named "Course <n>: <word>", each with its package row; false when the store refuses.
bool AddCourses(int count);

}  // namespace benchcourses
