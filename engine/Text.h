#pragma once

// A heap copy (new[]) of text, which an entry or a value then owns. A null
// text is copied as the empty one.
char* CopyText(const char* text);
