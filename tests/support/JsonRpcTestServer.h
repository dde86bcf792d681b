/*
 * Runs a Python HTTPS server as a child process, so JSON-RPC client code can be tested over a real
 * TLS connection. Control and results pass through files in one temporary folder: the certificate,
 * the port, the scripted answers and the recorded requests. A test checks that the server is
 * running, scripts the answers, sends its calls to the endpoint, then reads the requests back. The
 * child's life hangs on a pipe to its standard input, held open until the program ends.
 */
#pragma once

#include "app/services/JsonRpc.h"
#include "support/CatalogueTexts.h"
#include "support/SystemPython.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace kelvara::testing {

// tests/support/jsonrpc_test_server.py on 127.0.0.1 with a self-signed certificate made by
// openssl for that address; one per test program, started on first use and ended when the
// program ends. Tests script its answers and read what it received.
class TJsonRpcTestServer
{
public:
    static TJsonRpcTestServer &Instance()
    {
        // Built once, at the first call. A failed start is not tried again: later tests get the
        // same object with Running() false.
        static TJsonRpcTestServer server;
        return server;
    }

    // The port is set as the last step of a successful start, so 0 covers each way the start can
    // fail.
    bool Running() const noexcept { return FPort != 0; }
    // The server's endpoint, trusting its certificate only.
    TJSONRPCEndpoint Endpoint() const
    {
        TJSONRPCEndpoint endpoint;
        endpoint.Url = "https://127.0.0.1:" + std::to_string(FPort) + "/jsonrpc";
        endpoint.CertificateFile = (FFolder / "cert.pem").string();
        endpoint.ConnectTimeoutMs = 5'000;
        endpoint.TotalTimeoutMs = 20'000;
        return endpoint;
    }
    // Forgets the recorded requests and the answers not used, then scripts `answers`.
    void Script(const nlohmann::json &answers)
    {
        std::filesystem::remove(FFolder / "requests.jsonl");
        TTemporaryFolder::WriteFile(FFolder / "script.tmp", answers.dump());
        // The rename replaces script.json in one step, so a reader finds the old script or the
        // whole new one, never half a file.
        std::filesystem::rename(FFolder / "script.tmp", FFolder / "script.json");
    }
    // The requests received since the last Script, oldest first.
    std::vector<nlohmann::json> Requests() const
    {
        std::vector<nlohmann::json> requests;
        // Without a file, as right after Script, the loop reads nothing and the result is empty.
        std::ifstream in(FFolder / "requests.jsonl");
        for (std::string line; std::getline(in, line);) {
            requests.push_back(nlohmann::json::parse(line));
        }
        return requests;
    }
    // The params of the request's body, members in the order sent.
    static nlohmann::ordered_json Body(const nlohmann::json &request)
    {
        // The body is recorded as a string of JSON text, hence the second parse. Plain json would
        // sort the members by name.
        return nlohmann::ordered_json::parse(request.at("body").get<std::string>());
    }

private:
    TJsonRpcTestServer()
    {
        const std::filesystem::path root =
            std::filesystem::path(test::CatalogueFilePath()).parent_path().parent_path().parent_path();
        const std::string folder = FFolder.Path().string();
        // -nodes leaves the key without a passphrase, so nothing prompts for one. The address is
        // also given as subjectAltName, where TLS clients look for it.
        const std::string certificate =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
            " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '"
            + folder + "/key.pem' -out '" + folder + "/cert.pem' >/dev/null 2>&1";
        if (std::system(certificate.c_str()) != 0) {
            ADD_FAILURE() << "openssl made no certificate";
            return;
        }
        int input[2];
        if (::pipe(input) != 0) {
            return;
        }
        const std::string script = (root / "tests/support/jsonrpc_test_server.py").string();
        const std::string cert = folder + "/cert.pem";
        const std::string key = folder + "/key.pem";
        std::vector<char *> arguments{const_cast<char *>(SystemPython),
                                      const_cast<char *>(script.c_str()),
                                      const_cast<char *>(cert.c_str()),
                                      const_cast<char *>(key.c_str()),
                                      const_cast<char *>(folder.c_str()),
                                      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        // If the child kept its copy of the write end, its standard input would never reach end of
        // file.
        posix_spawn_file_actions_addclose(&actions, input[1]);
        const int spawned =
            posix_spawn(&FPid, SystemPython, &actions, nullptr, arguments.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        FInput = input[1];
        if (spawned != 0) {
            ADD_FAILURE() << SystemPython << " did not start";
            // After a failed spawn the pid is unspecified; 0 makes the destructor skip the wait.
            FPid = 0;
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::filesystem::exists(FFolder / "port")) {
                FPort = std::stoi(TTemporaryFolder::ReadFile(FFolder / "port"));
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // FInput and FPid stay set here, so the destructor still ends a child that was too slow.
        ADD_FAILURE() << "the test server did not start";
    }
    ~TJsonRpcTestServer()
    {
        // Closing comes before waiting: the child sees end of input, and waitpid blocks until it
        // has exited.
        if (FInput >= 0) {
            ::close(FInput);
        }
        if (FPid > 0) {
            int status = 0;
            ::waitpid(FPid, &status, 0);
        }
    }

    // Destroyed only after the destructor's body, so the folder outlasts the child that uses it.
    TTemporaryFolder FFolder;
    pid_t FPid = 0;
    int FInput = -1;
    int FPort = 0;
};

} // namespace kelvara::testing
