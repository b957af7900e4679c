#pragma once

// The part of the set PDF that talks to libqpdf, behind plain standard types.
//
// libqpdf's headers (JSON.hh) do not compile as C++20 under clang with
// libstdc++ 12: there std::vector's destructor is constexpr, so clang
// instantiates it where JSON is still incomplete. This unit is therefore
// built as C++17 in a library of its own, and nothing else includes a qpdf
// header, so the rest of the project (and every fuzz harness) stays C++20.

#include <stdexcept>
#include <string>
#include <vector>

namespace qpdfmerge {

struct Source
{
    std::string path;  // file name as the file system takes it
    std::string title; // outline entry, UTF-8
};

// A source that cannot be read as a PDF or has no page; index names it.
class SourceError : public std::runtime_error
{
public:
    SourceError(std::size_t index, const std::string& what) : std::runtime_error(what), index(index) {}
    std::size_t index;
};

struct Merged
{
    std::string bytes; // the whole PDF
    int pages = 0;
};

// The pages of every source in order, one outline entry per source pointing
// at its first page. Throws SourceError for a bad source, std::exception for
// any other failure.
Merged merge(const std::vector<Source>& sources);

// The number of pages of the PDF at path. Throws std::exception.
int pageCount(const std::string& path);

} // namespace qpdfmerge
