#pragma once
// Writes a Live Photo pair from a movie the way the application does: the cover frame at half the
// duration (upright) as the still, the movie re-encoded with the identifier.

#include <string>

// True when both files were written.
bool writeLivePhotoPair(const std::string& source, const std::string& stillPath,
                        const std::string& moviePath);
