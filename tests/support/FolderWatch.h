#pragma once
#include "platform/JetDatabaseFolder.h"

#include <utility>

// For as long as it lives, watch sees every step of the program's own folders and of the
// engine's side files (PrivateFolder::Step); the previous watch comes back afterwards.
class FolderWatch {
public:
    explicit FolderWatch(jet::PrivateFolder::Watch watch) : previous_(jet::PrivateFolder::setWatch(std::move(watch))) {}
    ~FolderWatch() { jet::PrivateFolder::setWatch(std::move(previous_)); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

private:
    jet::PrivateFolder::Watch previous_;
};
