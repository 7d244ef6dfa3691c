// The local backend: serves the application's backend protocol on a loopback port.

#include <httplib.h>

#include <csignal>
#include <iostream>

#include "Foundation/CommandLine.hpp"

namespace {
httplib::Server* gServer = nullptr;
void onSignal(int) {
    if (gServer) gServer->stop();
}
}  // namespace

int main(int argc, char** argv) {
    CommandLine cli("wallpaper-backend", "The local backend of the wallpaper application.");
    cli.option("host", "ADDRESS", "address to listen on", "127.0.0.1");
    cli.option("port", "PORT", "port to listen on (0 picks a free one and prints it)", "8088");
    if (!cli.parse(argc, argv)) {
        std::cerr << "wallpaper-backend: " << cli.error() << "\n\n" << cli.helpText();
        return 2;
    }
    if (cli.has("help")) {
        std::cout << cli.helpText();
        return 0;
    }
    const std::string host = *cli.value("host");
    int port = 0;
    try {
        port = std::stoi(*cli.value("port"));
    } catch (...) {
        port = -1;
    }
    if (port < 0 || port > 65535) {
        std::cerr << "wallpaper-backend: bad port " << *cli.value("port") << "\n";
        return 2;
    }

    httplib::Server server;
    server.Get("/health", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"code\":0}", "application/json");
    });
    gServer = &server;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    if (port == 0) port = server.bind_to_any_port(host);
    else if (!server.bind_to_port(host, port)) port = -1;
    if (port < 0) {
        std::cerr << "wallpaper-backend: cannot listen on " << host << ":" << *cli.value("port") << "\n";
        return 1;
    }
    std::cout << "wallpaper-backend: listening on http://" << host << ":" << port << std::endl;
    server.listen_after_bind();
    return 0;
}
