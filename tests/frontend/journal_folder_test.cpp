// A new game's journal is made even where its name is taken: the process's number can come
// again within the second (a container's first process, a system started anew).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "frontend/journal_folder.h"

namespace {

TEST(CreateJournal, TakesTheNextNameWhereItsNameIsTaken) {
    char made[] = "/tmp/marutebo-journals-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    journal_folder folder{open(made, O_RDONLY | O_DIRECTORY | O_CLOEXEC), made, ""};
    ASSERT_GE(folder.fd, 0);
    const std::time_t began = 1798761600;  // 2027-01-01 00:00:00 UTC
    const std::string own = "20270101T000000Z-" + std::to_string(getpid());
    open_journal first = create_journal(folder, began), second = create_journal(folder, began),
                 third = create_journal(folder, began);
    EXPECT_GE(first.fd, 0);
    EXPECT_GE(second.fd, 0);
    EXPECT_GE(third.fd, 0);
    EXPECT_EQ(first.name, own + ".journal");
    EXPECT_EQ(second.name, own + "-2.journal");
    EXPECT_EQ(third.name, own + "-3.journal");
    for (const open_journal* made_one : {&first, &second, &third}) {
        if (made_one->fd >= 0) close(made_one->fd);
        unlinkat(folder.fd, made_one->name.c_str(), 0);
    }
    close(folder.fd);
    rmdir(made);
}

}  // namespace
