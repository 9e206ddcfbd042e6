// How often one address, and one player, may submit: a bucket for each that fills again by
// the minute. Kept in each board process's memory: several boards on one database each count
// their own (the README says so).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

class submission_limits {
public:
    // per_minute submissions a minute from one player, and ten times as many from one address
    // (a school or a household shares one).
    explicit submission_limits(int per_minute) : per_minute_(per_minute) {}
    // 0 when one more submission is allowed now (and counts it), else the seconds to wait.
    int seconds_to_wait(const std::string& address, const std::string& player, double now_seconds);

private:
    struct bucket {
        double tokens = 0;
        double filled_at = 0;
    };
    double take(std::unordered_map<std::string, bucket>& buckets, const std::string& key, double capacity,
                double now_seconds, bool really);

    int per_minute_;
    std::mutex mutex_;
    std::unordered_map<std::string, bucket> by_address_, by_player_;
};
