/*
 * Add and Take meet under one lock, so a statement either leaves with Take or is refused.
 */
#include "core/storage/database/database_write_batch.h"

#include <utility>

bool DatabaseWriteBatch::Add(DatabaseStatement* statement) {
  std::lock_guard<std::mutex> hold(lock_);
  if (taken_ || statements_.size() >= limit_) return false;
  statements_.push_back(std::move(*statement));
  return true;
}

std::vector<DatabaseStatement> DatabaseWriteBatch::Take() {
  std::lock_guard<std::mutex> hold(lock_);
  // An empty batch closes too.
  taken_ = true;
  return std::move(statements_);
}
