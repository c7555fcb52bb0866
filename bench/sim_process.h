// canvas-sim in a process of its own, so that a benchmark counts only the program's memory and
// the server's work does not share the program's main loop.
#pragma once

#include <glib.h>

#include <csignal>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace gradeloom {

class SimulatorProcess {
 public:
  // Starts canvas-sim with these arguments and waits until it serves.
  explicit SimulatorProcess(std::vector<std::string> arguments) {
    gchar* dir = g_dir_make_tmp("gradeloom-bench-sim-XXXXXX", nullptr);
    const std::string info = std::string(dir) + "/sim.info";
    g_free(dir);
    arguments.insert(arguments.begin(), CANVAS_SIM);
    arguments.push_back("--info");
    arguments.push_back(info);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr,
                       &pid_, &error))
      throw std::runtime_error(error->message);
    for (int i = 0; i < 600 && certificate.empty(); ++i) {
      g_usleep(100000);
      std::ifstream in(info);
      std::string line;
      while (std::getline(in, line)) {
        if (line.rfind("host=", 0) == 0) host = line.substr(5);
        if (line.rfind("token=", 0) == 0) token = line.substr(6);
        if (line.rfind("certificate=", 0) == 0) certificate = line.substr(12);
      }
    }
    if (certificate.empty()) throw std::runtime_error("canvas-sim did not start");
  }
  ~SimulatorProcess() {
    kill(pid_, SIGTERM);
    g_spawn_close_pid(pid_);
  }
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  std::string host, token, certificate;

 private:
  GPid pid_ = 0;
};

}  // namespace gradeloom
