#pragma once
// One accepted connection of the emulator's HTTP server: reads requests one after another
// (keep-alive), asks the emulator for each reply and sends it, after a scripted delay if any.
#include <boost/asio/ip/tcp.hpp>

namespace emulator {

class HttpEmulator;

void serveConnection(boost::asio::ip::tcp::socket socket, HttpEmulator& emulator);

} // namespace emulator
