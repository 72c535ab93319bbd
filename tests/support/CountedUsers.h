#pragma once
#include "platform/JetFileLook.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>
#include <sys/types.h>

// The users of a depot PC stood in for (jet::setSystemUsers) for as long as it lives, every
// question the program asks about them counted: whose groups, and which groups' members.
class CountedUsers {
public:
    struct Asked {
        std::map<uid_t, int> groupsOf;    // each user whose groups were asked for, how often
        std::map<gid_t, int> membersOf;   // each group whose members were asked for, how often
        int questions() const
        {
            int all = 0;
            for (const auto& [user, times] : groupsOf)
                all += times;
            for (const auto& [group, times] : membersOf)
                all += times;
            return all;
        }
        // the most any user's groups or any group's members were asked for
        int mostOften() const
        {
            int most = 0;
            for (const auto& [user, times] : groupsOf)
                most = std::max(most, times);
            for (const auto& [group, times] : membersOf)
                most = std::max(most, times);
            return most;
        }
    };

    explicit CountedUsers(std::vector<jet::SystemUser> users) : asked_(std::make_shared<Asked>())
    {
        const jet::SystemUsers listed = jet::SystemUsers::listed(std::move(users));
        jet::SystemUsers counted;
        counted.groupsOf = [listed, asked = asked_](uid_t user) {
            ++asked->groupsOf[user];
            return listed.groupsOf(user);
        };
        counted.membersOf = [listed, asked = asked_](const std::vector<gid_t>& groups) {
            for (const gid_t group : groups)
                ++asked->membersOf[group];
            return listed.membersOf(groups);
        };
        previous_ = jet::setSystemUsers(std::move(counted));
    }
    ~CountedUsers() { jet::setSystemUsers(std::move(previous_)); }
    CountedUsers(const CountedUsers&) = delete;
    CountedUsers& operator=(const CountedUsers&) = delete;

    // What was asked since the last call, and forgets it.
    Asked take() { return std::exchange(*asked_, Asked{}); }

private:
    std::shared_ptr<Asked> asked_;
    jet::SystemUsers previous_;
};

// count users of a depot PC: the users given first (each with his groups), then others, each in
// a group of his own and in one of 2,000 more, as a PC joined to a company's directory lists them.
inline std::vector<jet::SystemUser> depotPcUsers(std::vector<jet::SystemUser> given, int count)
{
    std::vector<jet::SystemUser> users = std::move(given);
    for (int i = 0; int(users.size()) < count; ++i) {
        const uid_t id = uid_t(20000 + i);
        users.push_back({id, {gid_t(id), gid_t(60000 + i % 2000)}});
    }
    return users;
}
