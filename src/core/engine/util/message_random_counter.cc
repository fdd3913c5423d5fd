/*
 * Steps an atomic counter, drawing again whenever it yields 0.
 */
#include "core/engine/util/message_random_counter.h"

uint32_t MessageRandomCounter::Next() {
  uint32_t random = next_.fetch_add(1);
  while (random == 0) random = next_.fetch_add(1);
  return random;
}
