/*
 * Runs the server from the command line to its end. RunServe reads the options and hands them to
 * Serve, which loads the data, builds the Api and the Site over it, opens the HTTP module, binds,
 * and lets a second thread listen while the first waits for a signal. Requests come back from the
 * module's threads through Site::Answer, which picks the answer by path. What those threads read
 * is made before listening starts, and the objects must outlive the server that refers to them.
 */
#include "serve/serve.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "calc/base.h"
#include "calc/calendar.h"
#include "locate/command.h"
#include "locate/options.h"
#include "pc/command_line.h"
#include "pc/data_path.h"
#include "pc/posix_files.h"
#include "serve/api.h"
#include "serve/http_server.h"
#include "serve/map_layers.h"
#include "serve/tiles.h"

namespace kalderun::serve {

namespace {

constexpr char kCommand[] = "kalderun serve";

// The options shared with the other commands, and the ones of this command: port, address and page
// folder go straight into the setup the module gets.
struct ServeOptions {
  locate::SharedOptions shared;
  ServerSetup setup;
  std::optional<std::string> tiles;  // an MBTiles file
};

// The rows write into options through references, so the table is used up within this call. Shared
// and own rows are scanned as one table, and no plain words are accepted.
Result<ServeOptions> ParseServeOptions(const std::vector<std::string>& args) {
  ServeOptions options;
  const OptionTable own{
      Valued("--port",
             [&options](const std::string& value) -> ValueTaken {
               // Held in a wide type and compared before the cast to int, so 65536 or more is
               // refused and not cut down.
               std::size_t port = 0;
               if (!locate::WholeNumber(value, port) || port > 65535) {
                 return Expected("a port number from 1 to 65535, or 0 for any free port");
               }
               options.setup.port = static_cast<int>(port);
               return Done{};
             }),
      Valued("--bind",
             [&options](const std::string& value) -> ValueTaken {
               // Only an empty address is refused here; whether another can be taken shows when
               // Serve binds.
               if (value.empty()) return Expected("an address of this machine, such as 127.0.0.1");
               options.setup.bind = value;
               return Done{};
             }),
      Verbatim("--web", options.setup.web),
      Verbatim("--tiles", options.tiles),
  };
  const Result<std::vector<std::string>> words = ScanOptions(
      args, JoinRows({locate::SharedOptionRows(options.shared), own}), {Words::kNone, {}});
  if (!words) return words.error();
  // The shared rows accept --output as well, so it has to be turned down after the scan: answers
  // go to the client, not to a folder.
  if (options.shared.outputDir) return Failure{"--output is not for kalderun serve"};
  return options;
}

// Follows symbolic links; a folder, a missing file or one that cannot be looked up gives false.
bool IsFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The page's folder: --web, else the first folder "web" holding
// index.html in or beside a folder of the data search (after the current
// folder, whose files are not served): share/kalderun/web as installed,
// the source tree's web beside its data.
std::optional<std::string> WebFolder(const ServeOptions& options) {
  // A folder named by --web is taken as it is, without looking for index.html in it.
  if (options.setup.web) return options.setup.web;
  for (const DataFolder& folder : DataSearchFolders(ProcessDataEnvironment())) {
    // For a folder /a/data this tries /a/data/web first, then /a/data/../web, which is /a/web.
    for (const std::string& web : {folder.path + "/web", folder.path + "/../web"}) {
      if (IsFile(web + "/index.html")) return web;
    }
  }
  return std::nullopt;
}

// The states' outlines of the page's base map, found as the data are and
// served as /data/us-states.geojson.
constexpr char kStatesFile[] = "us-states.geojson";
// Larger than the states' outlines will be.
constexpr std::size_t kMostStatesBytes = std::size_t{64} << 20;

// What the server answers besides the page's files: the API, the base
// map's layers and the states' outlines.
class Site : public Answers {
 public:
  // Writes the charts and stations out once, as they depend on no request. Later calls only read
  // the members, so the threads need no lock for them. The Api and the tile file are not owned and
  // must outlive this object; without --tiles the pointer is null.
  Site(const Api& api, std::optional<std::string> states, const navdb::TileFile* tiles)
      : api_(api),
        charts_(ChartsGeoJson()),
        stations_(StationsGeoJson(api.Base().Data())),
        states_(ReadStates(states)),
        tiles_(tiles) {}

  Reply Answer(const Request& request) const override {
    const bool post = request.method == "POST";
    const std::string& path = request.path;
    const Parameters& parameters = request.parameters;
    if (path == "/api/locate") {
      // A POST with an empty body still passes a text, an empty one, while a GET passes none; the
      // Api can tell the two apart.
      return api_.Locate(parameters, post ? std::optional(request.body) : std::nullopt);
    }
    if (path == "/api/cells") {
      return api_.Cells(parameters, post ? std::optional(request.body) : std::nullopt);
    }
    // Stands after the two paths that take a body, so everything below is a GET. A POST to an
    // unknown path therefore gets 405 and not 404.
    if (post) return Status(405, "only /api/locate and /api/cells take a body");
    if (path == "/api/pattern") return api_.Pattern(parameters);
    if (path == "/api/charts") return Layer(charts_);
    if (path == "/api/stations") return Layer(stations_);
    if (path == "/api/grid") {
      const Result<GeoBox> box = BoxOf(parameters);
      // A missing or bad box goes through Layer as a failure, like a box that holds too much, so
      // each ends as status 400 with its reason.
      return Layer(box ? GridGeoJson(*box) : Result<std::string>(box.error()));
    }
    if (path == "/api/airports") {
      const Result<GeoBox> box = BoxOf(parameters);
      return Layer(box ? AirportsGeoJson(api_.Base().Data(), *box)
                       : Result<std::string>(box.error()));
    }
    if (path == std::string("/data/") + kStatesFile) return States();
    if (path == "/api/tiles") {
      Reply reply;
      reply.body = TilesJson(tiles_);
      reply.mediaType = "application/json";
      return reply;
    }
    if (path.starts_with(kTilesPath)) return TileReply(tiles_, path);
    return Status(404, "not found");
  }

 private:
  static Reply Status(int status, const std::string& text) {
    Reply reply;
    reply.status = status;
    reply.body = text + "\n";
    return reply;
  }
  // Takes the layer by value: the stored charts and stations are copied for each reply and stay
  // whole, while a layer just made is moved into the body.
  static Reply Layer(Result<std::string> layer) {
    if (!layer) return Status(400, layer.reason());
    Reply reply;
    reply.body = std::move(*layer);
    reply.mediaType = "application/geo+json";
    return reply;
  }
  static Result<GeoBox> BoxOf(const Parameters& parameters) {
    const std::optional<std::string> text = ParameterValue(parameters, "bbox");
    if (!text) return Failure{"no bbox: give bbox=W,S,E,N"};
    return ReadBox(*text);
  }
  // The outlines read once, at the start: none when the file is missing
  // or unreadable.
  static std::optional<std::string> ReadStates(const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    FileRead read = ReadRegularFile(*path, kMostStatesBytes);
    // A read that did not reach the end counts as no file, since part of a GeoJSON text could not
    // be parsed.
    if (read.openError != 0 || read.readError != 0 || !read.contents.complete) return std::nullopt;
    return std::move(read.contents.bytes);
  }
  Reply States() const {
    if (!states_) return Status(404, std::string(kStatesFile) + " is not found with the data");
    Reply reply;
    reply.body = *states_;
    reply.mediaType = "application/geo+json";
    return reply;
  }

  const Api& api_;
  std::string charts_;
  std::string stations_;
  std::optional<std::string> states_;  // the outlines' bytes
  const navdb::TileFile* tiles_;       // none without --tiles
};

// The server's shared options, put before each request's own (which
// then win: the last given holds).
std::vector<std::string> RequestDefaults(const locate::SharedOptions& shared) {
  // The label must consist of capital letters A to Z, as each is shifted by a fixed distance: 'N'
  // is 78, less 65 plus 97 gives 110, 'n'.
  std::string unit = shared.model.units.label;
  for (char& c : unit) c = static_cast<char>(c - 'A' + 'a');
  // The settings are written back as command-line options, so a request's parameters can follow
  // them in the same form. The flag, date and sortie are added only when given.
  std::vector<std::string> defaults{"--units=" + unit,
                                    "--format=" + std::string(shared.format.name),
                                    shared.a4 ? "--paper=a4" : "--paper=letter"};
  if (shared.model.wgs84) defaults.emplace_back("--wgs84");
  if (shared.date) defaults.push_back("--date=" + IsoDate(*shared.date));
  if (!shared.sortie.empty()) defaults.push_back("--sortie=" + shared.sortie);
  return defaults;
}

// True for the address of every network (0.0.0.0, ::): no address to open.
bool Wildcard(const std::string& bind) {
  // Parses the address instead of comparing texts, so 0:0:0:0:0:0:0:0 counts like "::". A host
  // name parses as neither kind and gives false. INADDR_ANY is zero, the same in either byte
  // order.
  in6_addr six{};
  in_addr four{};
  if (::inet_pton(AF_INET6, bind.c_str(), &six) == 1) return IN6_IS_ADDR_UNSPECIFIED(&six);
  return ::inet_pton(AF_INET, bind.c_str(), &four) == 1 && four.s_addr == INADDR_ANY;
}

// The address to open on this machine: a wildcard's loopback.
std::string Url(const std::string& bind, int port) {
  const bool six = bind.find(':') != std::string::npos;
  const std::string host = !Wildcard(bind) ? bind : six ? "::1" : "127.0.0.1";
  return "http://" + (six ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

// The locals are declared in the order they depend on each other: tiles, api, site, server. They
// are destroyed in reverse, so the server goes before the site it calls, and the site before the
// Api and tiles it points to. Keep that order when adding one.
int Serve(const ServeOptions& options, int out, int err) {
  using locate::WriteAll;
  std::unique_ptr<navdb::TileFile> tiles;
  // Opened before the navigation data are loaded, so a bad file ends the command early.
  if (options.tiles) {
    Result<std::unique_ptr<navdb::TileFile>> file = navdb::TileFile::Open(*options.tiles);
    if (!file) {
      WriteAll(err, std::string(kCommand) + ": --tiles: " + EscapeControls(file.reason()) + "\n");
      return locate::kExitNoData;
    }
    tiles = std::move(*file);
  }
  // The loader is given the command's name and err for its messages, so a failure adds none here.
  std::optional<locate::Locator> loaded = locate::LoadLocator(
      options.shared.data, locate::SharedSettings(options.shared), kCommand, err);
  if (!loaded) return locate::kExitNoData;
  auto base = std::make_unique<locate::Locator>(std::move(*loaded));
  // Every text read now: the requests' threads then read no file, and
  // the locators for other settings copy the data whole.
  if (const Result<Done> ready = base->PrepareForMany(); !ready) {
    return locate::DataFailed(kCommand, ready.reason(), err);
  }
  const Api api(std::move(base), RequestDefaults(options.shared));
  // A copy, as the options are const and the folder found has to be filled in. Without a folder
  // the server still runs, with a warning.
  ServerSetup setup = options.setup;
  setup.web = WebFolder(options);
  if (!setup.web) {
    WriteAll(err, std::string(kCommand) +
                      ": warning: the page's files are not found (--web DIR names them); the API "
                      "answers alone\n");
  }
  // Must come after PrepareForMany: the airports layer needs the texts that it reads.
  const Site site(api, FindDataFile(kStatesFile), tiles.get());
  Result<std::unique_ptr<HttpServer>> opened = HttpServer::Open(setup, site);
  if (!opened) {
    WriteAll(err, std::string(kCommand) + ": " + EscapeControls(opened.reason()) + "\n");
    return locate::kExitNoSheet;
  }
  HttpServer& server = **opened;
  // Bound on this thread before listening starts, so that a refused address becomes an exit code,
  // and the port really taken is known for the printed address when --port is 0.
  const Result<int> port = server.Bind();
  if (!port) {
    WriteAll(err, std::string(kCommand) + ": " + EscapeControls(port.reason()) + "\n");
    return locate::kExitUsage;
  }
  locate::StopSignals signals;
  std::thread listening;
  {
    // The signals go to this thread, which waits for them.
    const locate::StopSignals::Blocked blocked;
    // A new thread inherits the signal mask of the one that makes it, so the signals stay blocked
    // in the listening thread. The block ends with these braces, and this thread can receive them
    // again.
    listening = std::thread([&server] { server.Listen(); });
  }
  if (Wildcard(options.setup.bind)) {
    WriteAll(err, std::string(kCommand) + ": listening on every network of this machine (" +
                      options.setup.bind + "); other machines open this machine's address, port " +
                      std::to_string(*port) + "\n");
  }
  if (!WriteAll(out, Url(options.setup.bind, *port) + "\n")) {
    // The thread must be joined before this return, since destroying a std::thread that is still
    // joinable ends the program.
    server.Stop();
    listening.join();
    return locate::kExitTargetFailed;
  }
  // Looks at the flag ten times a second (100,000,000 ns is 0.1 s). A signal caught during the
  // pause cuts it short; one that comes just before it is seen when the pause ends.
  while (!locate::StopSignals::Requested()) {
    const timespec pause{0, 100'000'000};
    ::nanosleep(&pause, nullptr);
  }
  // Stop lets the requests in hand finish and join waits for that, so no thread still uses the
  // site when the locals are destroyed.
  server.Stop();
  listening.join();
  return signals.End(locate::kExitOk);
}

}  // namespace

// Gives the exit code of the whole command. Bad options print the reason and the usage on err;
// help goes to out before any data are loaded, and fails only if it cannot be written.
int RunServe(const std::vector<std::string>& args, int out, int err) {
  using locate::WriteAll;
  const std::string name(kCommand);
  try {
    const Result<ServeOptions> options = ParseServeOptions(args);
    if (!options) {
      WriteAll(err, name + ": " + EscapeControls(options.reason()) + "\n" + kServeUsage);
      return locate::kExitUsage;
    }
    if (options->shared.help) return WriteAll(out, ServeHelp()) ? 0 : locate::kExitTargetFailed;
    return Serve(*options, out, err);
  } catch (const std::bad_alloc&) {
    WriteAll(err, name + ": out of memory\n");
    return locate::kExitNoMemory;
  }
}

// The port, address, body size, header size and time limit in this text are written by hand and
// repeat the constants and defaults of http_module.h, so change both together. The raw string ends
// at the first closing parenthesis followed by a double quote, which the text must not contain.
std::string ServeHelp() {
  return R"(Usage: kalderun serve [--port N] [--bind ADDRESS] [--tiles FILE] [OPTION]...

Answers kalderun locate, cells and pattern over HTTP and serves the page
that shows them on a map, with no network beyond this machine: the page,
its map library and its base map all come from here. It loads the
navigation data once, prints the address to open on standard output, and
runs until Ctrl-C (SIGINT), SIGTERM or SIGHUP.

Options
  --port N            the port (default 8765; 0: any free port, printed)
  --bind ADDRESS      the address to listen on (default 127.0.0.1: this
                      machine only). Another address (0.0.0.0: every
                      network of this machine) gives every answer to anyone
                      who can reach it: there is no login and no encryption.
                      For 0.0.0.0 or :: the loopback address is printed;
                      other machines open this machine's address
  --web DIR           the page's folder (default: web in the data search's
                      folders, kalderun --data-path; as installed
                      share/kalderun/web)
  --tiles FILE        serves the raster tiles of an MBTiles file (png, jpg
                      or webp; a sectional made with GDAL, say) as a base
                      layer the page can turn off
  --data PATH         the navigation data, as kalderun locate finds them
  --units nm|sm|km    --wgs84, --date YYYY-MM-DD, --format FORMAT,
  --paper letter|a4   --sortie ID: the defaults of every answer, which a
                      request's own parameters override
  -h, --help          show this help

The API (every answer the command's bytes; parameters are the command's
options without their dashes, an empty value for a flag: quarters=)
  GET  /api/locate?target=JOT270015&format=json
  POST /api/locate?format=csv          targets in the body, one a line
  GET  /api/cells?target=JOT&radius=20   (or route=A;B&width=3)
  POST /api/cells?area=NAME.geojson    a GeoJSON or KML area as the body
  GET  /api/pattern?kind=square&target=JOT&spacing=2&legs=8
  GET  /api/charts, /api/stations, /api/grid?bbox=W,S,E,N,
       /api/airports?bbox=W,S,E,N     the base map's layers, GeoJSON
  GET  /api/tiles                     the --tiles file's format, bounds,
                                      zooms and name ({"tiles":false}: none)
  GET  /tiles/Z/X/Y                   a tile (Y counted from the north)
A bad request gets status 400 and the command's reason on standard error
(without "kalderun COMMAND: "); an answer's warnings come in the header
X-Kalderun-Messages. A body may hold 1 MB; a request must arrive within
10 seconds, its headers within 32 kB.

Exit codes: 2 bad command line or an address that cannot be taken; 3 no
navigation data found or readable, or a --tiles file that is no MBTiles;
4 the HTTP module (kalderun-http.so) missing; stopped by a signal, the
signal's (128 + N).
)";
}

}  // namespace kalderun::serve
