#pragma once
// The kind of a course item, one code per record type (WMedia, WText, WExam); the codes are the ones
// the rest of the program has always used for them.
enum class ItemKind { Media = 0, Text = 1, Exam = 2 };
