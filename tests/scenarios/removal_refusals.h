// Files another program holds without letting them be deleted, as a virus
// scanner or a backup agent does: while a refusal stands, removing a file
// whose name ends in its suffix fails (this test program's own unlink), as
// Windows refuses with a sharing violation.
#pragma once

#include <string>

namespace scenario {

class RemovalRefusal {
public:
    explicit RemovalRefusal(std::string suffix);
    ~RemovalRefusal();
    RemovalRefusal(const RemovalRefusal&) = delete;
    RemovalRefusal& operator=(const RemovalRefusal&) = delete;

    // How many removals were refused so far.
    int refused() const;
};

} // namespace scenario
