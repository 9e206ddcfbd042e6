#include "board/submission_limits.h"

#include <algorithm>
#include <cmath>

namespace {

// Beyond this many buckets the full ones go: a bucket that is full is as good as none.
constexpr std::size_t most_buckets = 100000;

}  // namespace

// The seconds until the key's bucket holds one submission (0: it does; then, if really, it is
// taken).
double submission_limits::take(std::unordered_map<std::string, bucket>& buckets, const std::string& key,
                               double capacity, double now_seconds, bool really) {
    if (buckets.size() > most_buckets) {
        std::erase_if(buckets, [&](const auto& entry) {
            return entry.second.tokens + (now_seconds - entry.second.filled_at) * capacity / 60 >= capacity;
        });
    }
    auto [at, made] = buckets.try_emplace(key, bucket{capacity, now_seconds});
    bucket& b = at->second;
    b.tokens = std::min(capacity, b.tokens + (now_seconds - b.filled_at) * capacity / 60);
    b.filled_at = now_seconds;
    if (b.tokens >= 1) {
        if (really) b.tokens -= 1;
        return 0;
    }
    return (1 - b.tokens) * 60 / capacity;
}

int submission_limits::seconds_to_wait(const std::string& address, const std::string& player, double now_seconds) {
    std::lock_guard lock(mutex_);
    const double player_wait = take(by_player_, player, per_minute_, now_seconds, false);
    const double address_wait = take(by_address_, address, 10.0 * per_minute_, now_seconds, false);
    const double wait = std::max(player_wait, address_wait);
    if (wait > 0) return std::max(1, static_cast<int>(std::ceil(wait)));
    take(by_player_, player, per_minute_, now_seconds, true);
    take(by_address_, address, 10.0 * per_minute_, now_seconds, true);
    return 0;
}
