#include "platform/NamedEvents.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::platform {
namespace {

bool semaphoreExists(const std::string& name) {
    sem_t* sem = ::sem_open(name.c_str(), 0);
    if (sem == SEM_FAILED) return false;
    ::sem_close(sem);
    return true;
}

TEST(NamedEvents, NamesAreNumberedWithAtLeastTwoDigits) {
    EXPECT_EQ(NamedEvents::eventName(1), "Tavrix_Event_Main_01");
    EXPECT_EQ(NamedEvents::eventName(9), "Tavrix_Event_Main_09");
    EXPECT_EQ(NamedEvents::eventName(100), "Tavrix_Event_Main_100");
    EXPECT_EQ(NamedEvents::eventName(210), "Tavrix_Event_Main_210");
    // The semaphore names carry the user: the names are one namespace for the whole machine.
    EXPECT_EQ(NamedEvents().semaphoreName(9),
              "/Tavrix_Event_Main_09." + std::to_string(::getuid()));
    EXPECT_EQ(NamedEvents(kNamedEventPrefix, 1000).semaphoreName(210),
              "/Tavrix_Event_Main_210.1000");
}

TEST(NamedEvents, AreCreatedPrivateAndUnlinkedWhenClosed) {
    // A prefix of this test's own keeps it clear of a program running on the same machine.
    NamedEvents events("/TavrixTest_" + std::to_string(::getpid()) + "_Main_");
    ASSERT_EQ(events.create(), kNamedEventCount);
    for (int n : {1, 9, 100, 210})
        EXPECT_TRUE(semaphoreExists(events.semaphoreName(n))) << n;
    EXPECT_FALSE(semaphoreExists(events.semaphoreName(211)));

    struct stat st {};
    const std::string shm = "/dev/shm/sem." + events.semaphoreName(1).substr(1);
    if (::stat(shm.c_str(), &st) == 0) {
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }

    // Unsignalled at start: a wait that must not block fails.
    sem_t* first = ::sem_open(events.semaphoreName(1).c_str(), 0);
    ASSERT_NE(first, SEM_FAILED);
    EXPECT_EQ(::sem_trywait(first), -1);
    ::sem_close(first);

    events.close();
    EXPECT_EQ(events.count(), 0);
    for (int n : {1, 9, 100, 210})
        EXPECT_FALSE(semaphoreExists(events.semaphoreName(n))) << n;
}

TEST(NamedEvents, DestructorUnlinksToo) {
    const std::string prefix = "/TavrixTest_" + std::to_string(::getpid()) + "_Dtor_";
    {
        NamedEvents events(prefix);
        ASSERT_EQ(events.create(3), 3);
    }
    EXPECT_FALSE(semaphoreExists(NamedEvents(prefix).semaphoreName(1)));
}

TEST(NamedEvents, MadeInTheBackgroundTheyExistOnceWaitedForAndNoneOutlivesAnEarlyClose) {
    const std::string prefix = "/TavrixTest_" + std::to_string(::getpid()) + "_Bg_";
    NamedEvents events(prefix);
    events.createInBackground();
    ASSERT_EQ(events.waitCreated(), kNamedEventCount);
    for (int n : {1, 210})
        EXPECT_TRUE(semaphoreExists(events.semaphoreName(n))) << n;

    // Closed while the thread may still be making them: the close waits for it, so not one
    // name is left behind for the next run to find.
    events.createInBackground();
    events.close();
    EXPECT_EQ(events.count(), 0);
    for (int n = 1; n <= kNamedEventCount; ++n)
        ASSERT_FALSE(semaphoreExists(events.semaphoreName(n))) << n;
}

TEST(NamedEvents, CopiesOfTwoUsersKeepTheirOwnNames) {
    // Two copies of the program in two sessions of the same machine, one per user.
    const std::string prefix = "/TavrixTest_" + std::to_string(::getpid()) + "_Users_";
    NamedEvents mine(prefix, ::getuid());
    NamedEvents theirs(prefix, ::getuid() + 1);
    ASSERT_EQ(mine.create(), kNamedEventCount);
    ASSERT_EQ(theirs.create(), kNamedEventCount);
    EXPECT_EQ(mine.createdCount(), kNamedEventCount);
    EXPECT_EQ(theirs.createdCount(), kNamedEventCount) << "no name of one is the other's";

    mine.close();
    for (int n : {1, 9, 100, 210}) {
        EXPECT_FALSE(semaphoreExists(mine.semaphoreName(n))) << n;
        EXPECT_TRUE(semaphoreExists(theirs.semaphoreName(n))) << "closing one copy took " << n;
    }
    theirs.close();
    EXPECT_FALSE(semaphoreExists(theirs.semaphoreName(1)));
}

TEST(NamedEvents, ANameThatWasThereIsUsedButNeverUnlinked) {
    const std::string prefix = "/TavrixTest_" + std::to_string(::getpid()) + "_Found_";
    // The first copy made them all; a second one of the same user (another session, another
    // runtime folder) finds them there.
    NamedEvents first(prefix);
    ASSERT_EQ(first.create(3), 3);
    {
        NamedEvents second(prefix);
        EXPECT_EQ(second.create(3), 3);
        EXPECT_EQ(second.createdCount(), 0);
    }
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(semaphoreExists(first.semaphoreName(n))) << "the second took " << n;

    // A name made by someone else before this copy started stays after it, the others go.
    first.close();
    sem_t* other = ::sem_open((prefix + "02." + std::to_string(::getuid())).c_str(),
                              O_CREAT | O_EXCL, 0600, 0u);
    ASSERT_NE(other, SEM_FAILED);
    ::sem_close(other);
    NamedEvents third(prefix);
    EXPECT_EQ(third.create(3), 3);
    EXPECT_EQ(third.createdCount(), 2);
    third.close();
    EXPECT_FALSE(semaphoreExists(third.semaphoreName(1)));
    EXPECT_TRUE(semaphoreExists(third.semaphoreName(2)));
    EXPECT_FALSE(semaphoreExists(third.semaphoreName(3)));
    ::sem_unlink(third.semaphoreName(2).c_str());
}

} // namespace
} // namespace tavrix::platform
