/*
 * Keeps the address and channel for one attempt; destruction cancels the timer.
 */
#include "core/network/switcher/connect_task.h"

#include <utility>

ConnectTask::ConnectTask(const im::ServerAddress& address, ChannelPtr channel)
    : address_(address), channel_(std::move(channel)) {}

ConnectTask::~ConnectTask() { timer_.Stop(); }
