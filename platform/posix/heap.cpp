// Heaps are ledgers over malloc, so the sanitizers watch every block as they would any other.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/posix/errors.h"
#include "platform/posix/host.h"

namespace qvapi::posix {
namespace {

constexpr uintptr_t kProcessHeap = 1;
constexpr SIZE_T kNoSize = ~SIZE_T{0};

// A block's address with its bits inverted. The ledger must not hold the address itself, or
// LeakSanitizer would take every leaked block for one in use.
enum class BlockKey : uintptr_t {};

BlockKey KeyOf(const void* block) { return BlockKey{~reinterpret_cast<uintptr_t>(block)}; }
void* BlockOf(BlockKey key) { return reinterpret_cast<void*>(~static_cast<uintptr_t>(key)); }

// The live blocks of all heaps, spread by address so that threads seldom meet at a lock.
class Ledger {
 public:
  void Add(HANDLE heap, const void* block, SIZE_T size) {
    Shard& shard = ShardOf(block);
    const std::lock_guard lock(shard.mutex);
    shard.blocks[KeyOf(block)] = {heap, size};
  }

  SIZE_T SizeOf(HANDLE heap, const void* block) {
    Shard& shard = ShardOf(block);
    const std::lock_guard lock(shard.mutex);
    const auto found = shard.Find(heap, block);
    return found == shard.blocks.end() ? kNoSize : found->second.size;
  }

  bool Remove(HANDLE heap, const void* block) {
    Shard& shard = ShardOf(block);
    const std::lock_guard lock(shard.mutex);
    const auto found = shard.Find(heap, block);
    if (found == shard.blocks.end()) return false;
    shard.blocks.erase(found);
    return true;
  }

  void FreeAll(HANDLE heap) {
    for (Shard& shard : shards_) {
      const std::lock_guard lock(shard.mutex);
      std::erase_if(shard.blocks, [&](const auto& block) {
        if (block.second.heap != heap) return false;
        std::free(BlockOf(block.first));
        return true;
      });
    }
  }

 private:
  static constexpr size_t kShardCount = 61;  // A prime, as addresses come in regular steps.

  struct Entry {
    HANDLE heap;
    SIZE_T size;
  };

  struct Shard {
    using Blocks = std::unordered_map<BlockKey, Entry>;

    Blocks::iterator Find(HANDLE heap, const void* block) {
      const auto found = blocks.find(KeyOf(block));
      return found != blocks.end() && found->second.heap == heap ? found : blocks.end();
    }

    std::mutex mutex;
    Blocks blocks;
  };

  Shard& ShardOf(const void* block) {
    return shards_[reinterpret_cast<uintptr_t>(block) % kShardCount];
  }

  std::array<Shard, kShardCount> shards_;
};

class PrivateHeaps {
 public:
  HANDLE Create() {
    const std::lock_guard lock(mutex_);
    return *heaps_.insert(reinterpret_cast<HANDLE>(++last_)).first;
  }

  bool Contains(HANDLE heap) {
    const std::lock_guard lock(mutex_);
    return heaps_.contains(heap);
  }

  bool Remove(HANDLE heap) {
    const std::lock_guard lock(mutex_);
    return heaps_.erase(heap) > 0;
  }

 private:
  std::mutex mutex_;
  std::unordered_set<HANDLE> heaps_;
  uintptr_t last_ = kProcessHeap;
};

bool IsHeap(HANDLE heap) {
  return heap == GetProcessHeap() || Immortal<PrivateHeaps>().Contains(heap);
}

}  // namespace
}  // namespace qvapi::posix

using namespace qvapi::posix;

HANDLE GetProcessHeap() { return reinterpret_cast<HANDLE>(kProcessHeap); }

HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T) { return Immortal<PrivateHeaps>().Create(); }

BOOL HeapDestroy(HANDLE heap) {
  if (!Immortal<PrivateHeaps>().Remove(heap)) return Fail(ERROR_INVALID_HANDLE);
  Immortal<Ledger>().FreeAll(heap);
  return TRUE;
}

void* HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  // The product's heap cannot give more, and the sanitizers end a program that asks for far more.
  constexpr SIZE_T kMaxBlockSize = INT32_MAX;
  if (bytes > kMaxBlockSize || !IsHeap(heap)) return nullptr;
  const SIZE_T room = std::max<SIZE_T>(bytes, 1);
  void* block = flags & HEAP_ZERO_MEMORY ? std::calloc(room, 1) : std::malloc(room);
  if (block) Immortal<Ledger>().Add(heap, block, bytes);
  return block;
}

void* HeapReAlloc(HANDLE heap, DWORD flags, void* block, SIZE_T bytes) {
  const SIZE_T old_size = HeapSize(heap, 0, block);
  void* moved = old_size == kNoSize ? nullptr : HeapAlloc(heap, flags, bytes);
  if (!moved) return nullptr;
  std::memcpy(moved, block, std::min(old_size, bytes));
  HeapFree(heap, 0, block);
  return moved;
}

BOOL HeapFree(HANDLE heap, DWORD, void* block) {
  if (block && !Immortal<Ledger>().Remove(heap, block)) return Fail(ERROR_INVALID_PARAMETER);
  std::free(block);
  return TRUE;
}

SIZE_T HeapSize(HANDLE heap, DWORD, const void* block) {
  return Immortal<Ledger>().SizeOf(heap, block);
}

BOOL HeapValidate(HANDLE heap, DWORD, const void* block) {
  return block ? HeapSize(heap, 0, block) != kNoSize : IsHeap(heap);
}

void* LocalFree(void* block) { return HeapFree(GetProcessHeap(), 0, block) ? nullptr : block; }
