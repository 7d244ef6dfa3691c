// The local backend: serves the application's backend protocol, its sample content and the CDN files on
// a loopback port until interrupted.

#include <pthread.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "BuildSettingsTable.hpp"
#include "Foundation/CommandLine.hpp"
#include "LocalBackend/BackendServer.hpp"

// Exits with 2 for a bad option, port or fault, with 1 when the server does not start, and with 0
// after the help text or a stop by signal.
int main(int argc, char** argv) {
    // --fault may be given many times; the shared parser keeps one value per option, so they are taken out
    // first.
    std::vector<std::string> faultOptions;
    // The program name stays in front, so the parser gets the same layout as argv.
    std::vector<const char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        // A "--fault" in last place has no value to take; it falls through to the shared parser
        // with the other arguments.
        if (std::strcmp(argv[i], "--fault") == 0 && i + 1 < argc) {
            faultOptions.push_back(argv[++i]);
        } else if (std::strncmp(argv[i], "--fault=", 8) == 0) {
            // 8 is the length of "--fault=", so the text after it is the fault.
            faultOptions.push_back(argv[i] + 8);
        } else {
            rest.push_back(argv[i]);
        }
    }

    CommandLine cli("wallpaper-backend", "The local backend of the wallpaper application.");
    cli.option("host", "ADDRESS", "address to listen on", "127.0.0.1");
    cli.option("port", "PORT", "port to listen on (0 picks a free one)", "8088");
    cli.option("data", "DIR",
               "favourites, request log and generated content (default $XDG_DATA_HOME/wallpaper-backend)");
    cli.option("keys", "DIR", "settings.json, rsaA.pem and rsaB.pem of the local setup",
               std::string(wp_generated::kLocalSettingsDir));
    // Declared although its values are taken out above, so that the help text lists it.
    cli.option(
        "fault", "PATH:KIND",
        "play a fault on a path, repeatable; KIND is slow:SECONDS, error:STATUS, code:N, malformed, truncate "
        "or truncate:cut; \"*\" in PATH matches anything");
    cli.option("config", "FILE",
               "ad configuration {\"addInfoVos\", \"addConfigs\"} to hand out instead of the default");
    cli.option("store-version", "VERSION", "version the store lookup reports", "1.0");
    cli.flag("compact", "generate a small sample set (tests); only when the data folder has no content yet");
    cli.flag("quiet", "no progress or rejection lines on stderr");
    if (!cli.parse(static_cast<int>(rest.size()), rest.data())) {
        std::cerr << "wallpaper-backend: " << cli.error() << "\n\n" << cli.helpText();
        return 2;
    }
    if (cli.has("help")) {
        std::cout << cli.helpText();
        return 0;
    }

    BackendServer::Options options;
    // Options declared with a default are dereferenced directly; data and config have none and
    // fall back to empty text.
    options.host = *cli.value("host");
    const std::string portText = *cli.value("port");
    // The order matters: with at most five characters, all of them digits, std::stoi can neither
    // throw nor overflow. "-1" and "80a" stop at the digit test, "99999" only at the range test.
    if (portText.empty() || portText.size() > 5 ||
        portText.find_first_not_of("0123456789") != std::string::npos || std::stoi(portText) > 65535) {
        std::cerr << "wallpaper-backend: bad port " << portText << "\n";
        return 2;
    }
    options.port = std::stoi(portText);
    options.dataDirectory = cli.value("data").value_or("");
    options.keysDirectory = *cli.value("keys");
    options.configurationFile = cli.value("config").value_or("");
    options.storeVersion = *cli.value("store-version");
    options.quiet = cli.has("quiet");
    if (cli.has("compact")) options.content = ContentGenerator::Options::compact();
    // The first fault that does not parse ends the program before the server exists.
    for (const auto& option : faultOptions) {
        std::string error;
        auto fault = Fault::parse(option, &error);
        if (!fault) {
            std::cerr << "wallpaper-backend: " << error << "\n";
            return 2;
        }
        options.faults.push_back(*fault);
    }

    // Signals are taken by sigwait below, so every thread the server starts must have them blocked.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Threads inherit the signal mask of the thread that creates them, so the server is built and
    // started only after the mask is set.
    BackendServer server(options);
    std::string error;
    if (!server.start(&error)) {
        std::cerr << "wallpaper-backend: " << error << "\n";
        return 1;
    }
    // std::endl flushes, so a program reading this through a pipe learns the address at once,
    // which it needs when port 0 picked a free one.
    std::cout << "listening on " << server.baseURL() << std::endl;
    int signal = 0;
    // The main thread sleeps here until SIGINT or SIGTERM. Since the signal is taken by waiting,
    // stop runs as ordinary code and not inside a signal handler, where few calls are allowed.
    sigwait(&signals, &signal);
    server.stop();
    return 0;
}
