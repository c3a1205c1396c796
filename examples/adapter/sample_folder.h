// The folder the library keeps an account's files in: "<working path>/hsf_<account>" ("hsf"
// names the platform the samples use) with "stop" below it; the library creates no folders,
// the host does.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

inline std::filesystem::path SampleAccountFolder(const std::filesystem::path& work,
                                                 const std::string& account) {
    return work / ("hsf_" + account);
}

// Creates the account's folder and its "stop" folder; ec tells whether that failed.
inline void SampleMakeAccountFolder(const std::filesystem::path& work, const std::string& account,
                                    std::error_code& ec) {
    std::filesystem::create_directories(SampleAccountFolder(work, account) / "stop", ec);
}
