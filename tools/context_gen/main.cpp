// context_gen: compiles the application's configuration (config/app.json,
// config/security.json and the default window icon) into the C++ source of
// the application context, checking it on the way.
//
//   context_gen --config-dir <config/> --output <file.cpp>
//               [--set NAME=VALUE]... [--release]
//
// "${NAME}" in a configuration text is replaced by the --set value of NAME (a
// build setting); the shell's scheme names come from app.json itself. An
// unknown placeholder, an unknown window key, a pattern the matcher cannot
// read or an update endpoint that is not https (plain http only on loopback,
// and never with --release) stops the build with a message.
#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "context/semver.h"
#include "context/shell_open.h"
#include "context/window_config_keys.h"

namespace fs = std::filesystem;
using quorvel::Json;

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "context_gen: %s\n", message.c_str());
  std::exit(1);
}

std::string read_text(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) fail("cannot read " + p.string());
  return std::string(std::istreambuf_iterator<char>(f), {});
}

Json read_json(const fs::path& p) {
  try {
    return Json::parse(read_text(p));
  } catch (const std::exception& e) {
    fail(p.string() + ": " + e.what());
  }
}

std::string cpp_string(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f || c == '?') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// ---- placeholders ----------------------------------------------------------

std::string substitute(const std::string& text, const std::map<std::string, std::string>& vars,
                       const std::string& where) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = text.find("${", pos);
    if (open == std::string::npos) return out + text.substr(pos);
    const std::size_t close = text.find('}', open);
    if (close == std::string::npos) fail(where + ": unterminated placeholder in \"" + text + "\"");
    const std::string name = text.substr(open + 2, close - open - 2);
    const auto it = vars.find(name);
    if (it == vars.end()) fail(where + ": unknown setting ${" + name + "}");
    out += text.substr(pos, open - pos) + it->second;
    pos = close + 1;
  }
}

void substitute_all(Json& j, const std::map<std::string, std::string>& vars, const std::string& where) {
  if (j.is_string())
    j = substitute(j.get<std::string>(), vars, where);
  else if (j.is_array() || j.is_object())
    for (auto& v : j) substitute_all(v, vars, where);
}

// ---- checks ----------------------------------------------------------------

const Json& member(const Json& j, const char* key, const std::string& where) {
  if (!j.is_object() || !j.contains(key)) fail(where + ": missing \"" + key + "\"");
  return j.at(key);
}

std::string text_of(const Json& j, const char* key, const std::string& where) {
  const Json& v = member(j, key, where);
  if (!v.is_string()) fail(where + "." + key + " must be a text");
  return v.get<std::string>();
}

std::vector<std::string> texts_of(const Json& v, const std::string& where) {
  if (!v.is_array()) fail(where + " must be a list of texts");
  std::vector<std::string> out;
  for (const Json& e : v) {
    if (!e.is_string()) fail(where + " must be a list of texts");
    out.push_back(e.get<std::string>());
  }
  return out;
}

bool is_loopback_http(const std::string& url) {
  for (const char* prefix : {"http://127.0.0.1:", "http://127.0.0.1/",
                             "http://localhost:", "http://localhost/", "http://[::1]:", "http://[::1]/"})
    if (url.rfind(prefix, 0) == 0) return true;
  return false;
}

void check_updater_key(const std::string& pubkey) {
  // A minisign public key file (comment line, base64 key line) as one base64 line.
  std::vector<unsigned char> file(pubkey.size());
  std::size_t len = 0;
  if (sodium_base642bin(file.data(), file.size(), pubkey.data(), pubkey.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    fail("UPDATER_PUBLIC_KEY is not base64");
  std::string text(file.begin(), file.begin() + static_cast<long>(len));
  const std::size_t nl = text.find('\n');
  if (nl == std::string::npos || text.rfind("untrusted comment:", 0) != 0)
    fail("UPDATER_PUBLIC_KEY is not a minisign public key file");
  std::string key_line = text.substr(nl + 1);
  while (!key_line.empty() && (key_line.back() == '\n' || key_line.back() == '\r')) key_line.pop_back();
  unsigned char key[64];
  std::size_t key_len = 0;
  if (sodium_base642bin(key, sizeof key, key_line.data(), key_line.size(), nullptr, &key_len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      key_len != 42 || key[0] != 'E' || key[1] != 'd')
    fail("UPDATER_PUBLIC_KEY does not hold an Ed25519 minisign key");
}

void check_csp_token(const std::string& s, const std::string& where) {
  if (s.empty()) fail(where + ": empty source (is a build setting empty?)");
  for (char c : s)
    if (c == ';' || c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"')
      fail(where + ": \"" + s + "\" is not a single policy source");
}

// ---- the icon --------------------------------------------------------------

struct Image {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

std::uint32_t be32(const std::string& s, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

// Decodes an 8-bit RGBA, non-interlaced PNG.
Image decode_png(const fs::path& path) {
  const std::string data = read_text(path);
  const std::string where = path.string();
  if (data.size() < 8 || data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) fail(where + " is not a PNG file");
  Image img;
  std::string idat;
  for (std::size_t pos = 8; pos + 12 <= data.size();) {
    const std::uint32_t len = be32(data, pos);
    if (pos + 12 + len > data.size()) fail(where + ": truncated chunk");
    const std::string type = data.substr(pos + 4, 4);
    const std::string body = data.substr(pos + 8, len);
    if (type == "IHDR") {
      if (len != 13) fail(where + ": bad header");
      img.width = be32(body, 0);
      img.height = be32(body, 4);
      if (body[8] != 8 || body[9] != 6 || body[12] != 0)
        fail(where + " must be 8-bit RGBA without interlacing");
    } else if (type == "IDAT") {
      idat += body;
    } else if (type == "IEND") {
      break;
    }
    pos += 12 + len;
  }
  if (img.width == 0 || img.height == 0 || img.width > 1024 || img.height > 1024) fail(where + ": bad size");
  const std::size_t stride = std::size_t{img.width} * 4;
  std::vector<std::uint8_t> raw((stride + 1) * img.height);
  uLongf raw_len = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &raw_len, reinterpret_cast<const Bytef*>(idat.data()),
                 static_cast<uLong>(idat.size())) != Z_OK ||
      raw_len != raw.size())
    fail(where + ": bad image data");
  img.rgba.resize(stride * img.height);
  for (std::size_t y = 0; y < img.height; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* in = &raw[y * (stride + 1) + 1];
    std::uint8_t* out = &img.rgba[y * stride];
    const std::uint8_t* up = y > 0 ? &img.rgba[(y - 1) * stride] : nullptr;
    for (std::size_t x = 0; x < stride; ++x) {
      const int a = x >= 4 ? out[x - 4] : 0;
      const int b = up ? up[x] : 0;
      const int c = (up && x >= 4) ? up[x - 4] : 0;
      int pred = 0;
      switch (filter) {
        case 0:
          pred = 0;
          break;
        case 1:
          pred = a;
          break;
        case 2:
          pred = b;
          break;
        case 3:
          pred = (a + b) / 2;
          break;
        case 4: {
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          break;
        }
        default:
          fail(where + ": bad row filter");
      }
      out[x] = static_cast<std::uint8_t>(in[x] + pred);
    }
  }
  return img;
}

// ---- emission --------------------------------------------------------------

struct WindowKey {
  std::string kind, member, key;
};
#define QUORVEL_GEN_KEY(kind, member, key, ...) WindowKey{#kind, #member, key},
const std::vector<WindowKey> kWindowKeys = {QUORVEL_WINDOW_KEYS(QUORVEL_GEN_KEY)};
#undef QUORVEL_GEN_KEY

std::string number_literal(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  std::string s = buf;
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

std::string emit_window(const Json& w, const std::string& where) {
  if (!w.is_object()) fail(where + " must be an object");
  std::ostringstream out;
  out << "  {\n    WindowConfig w;\n";
  for (const auto& [key, value] : w.items()) {
    const auto it = std::find_if(kWindowKeys.begin(), kWindowKeys.end(),
                                 [&](const WindowKey& k) { return k.key == key; });
    if (it == kWindowKeys.end()) fail(where + ": unknown window key \"" + key + "\"");
    const std::string& kind = it->kind;
    const bool optional = kind.rfind("OPT_", 0) == 0;
    if (value.is_null()) {
      if (!optional) fail(where + "." + key + " cannot be null");
      continue;
    }
    std::string literal;
    if (kind == "BOOL" || kind == "OPT_BOOL") {
      if (!value.is_boolean()) fail(where + "." + key + " must be true or false");
      literal = value.get<bool>() ? "true" : "false";
    } else if (kind == "NUM" || kind == "OPT_NUM") {
      if (!value.is_number()) fail(where + "." + key + " must be a number");
      literal = number_literal(value.get<double>());
    } else if (kind == "STR" || kind == "OPT_STR") {
      if (!value.is_string()) fail(where + "." + key + " must be a text");
      literal = "std::string(" + cpp_string(value.get<std::string>()) + ")";
    } else {
      literal = "Json::parse(" + cpp_string(value.dump()) + ")";
    }
    out << "    w." << it->member << " = " << literal << ";\n";
  }
  out << "    c.windows.push_back(std::move(w));\n  }\n";
  return out.str();
}

std::string string_list(const std::vector<std::string>& v) {
  std::string out = "{";
  for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + cpp_string(v[i]);
  return out + "}";
}

std::string semver_literal(const std::string& text, const std::string& where) {
  const auto v = quorvel::context::SemVer::parse(text);
  if (!v) fail(where + ": \"" + text + "\" is not a semantic version");
  return "SemVer{" + std::to_string(v->major) + ", " + std::to_string(v->minor) + ", " +
         std::to_string(v->patch) + ", " + cpp_string(v->pre) + ", " + cpp_string(v->build) + "}";
}

}  // namespace

int main(int argc, char** argv) {
  fs::path config_dir, output;
  bool release = false;
  std::map<std::string, std::string> vars;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--release") {
      release = true;
      continue;
    }
    if (i + 1 >= argc) fail("missing value after " + arg);
    const std::string value = argv[++i];
    if (arg == "--config-dir")
      config_dir = value;
    else if (arg == "--output")
      output = value;
    else if (arg == "--set") {
      const std::size_t eq = value.find('=');
      if (eq == std::string::npos) fail("--set needs NAME=VALUE");
      vars[value.substr(0, eq)] = value.substr(eq + 1);
    } else
      fail("unknown option " + arg);
  }
  if (config_dir.empty() || output.empty())
    fail("usage: context_gen --config-dir <dir> --output <file> [--set NAME=VALUE]...");
  if (sodium_init() < 0) fail("libsodium failed to initialise");

  Json app = read_json(config_dir / "app.json");
  Json security = read_json(config_dir / "security.json");

  // The shell's scheme names, usable as placeholders everywhere.
  const Json& schemes = member(member(app, "app", "app.json"), "schemes", "app.json app");
  const std::string app_scheme = text_of(schemes, "app", "app.json schemes");
  const std::string asset_scheme = text_of(schemes, "asset", "app.json schemes");
  const std::string ipc_scheme = text_of(schemes, "ipc", "app.json schemes");
  const std::string app_origin = text_of(schemes, "appOrigin", "app.json schemes");
  const std::string ipc_origin = text_of(schemes, "ipcOrigin", "app.json schemes");
  vars.emplace("APP_SCHEME", app_scheme);
  vars.emplace("ASSET_SCHEME", asset_scheme);
  vars.emplace("IPC_SCHEME", ipc_scheme);
  vars.emplace("APP_ORIGIN", app_origin);
  vars.emplace("IPC_ORIGIN", ipc_origin);

  Json plugins = member(app, "plugins", "app.json");
  substitute_all(plugins, vars, "app.json plugins");
  Json csp = member(security, "csp", "security.json");
  substitute_all(csp, vars, "security.json csp");

  // Plugin settings.
  if (!plugins.is_object() || plugins.size() != 3)
    fail("app.json plugins must hold deep-link, shell and updater");
  const auto schemes_list =
      texts_of(member(member(member(plugins, "deep-link", "plugins"), "desktop", "deep-link"), "schemes",
                      "deep-link desktop"),
               "deep-link schemes");
  const std::string shell_open = text_of(member(plugins, "shell", "plugins"), "open", "plugins shell");
  if (auto compiled = quorvel::context::ShellOpenPattern::compile(shell_open); !compiled)
    fail("plugins.shell.open: " + compiled.error());
  Json& updater = plugins["updater"];
  std::vector<std::string> endpoints;
  for (const std::string& e : texts_of(member(updater, "endpoints", "plugins updater"), "updater endpoints"))
    if (!e.empty()) endpoints.push_back(e);
  updater["endpoints"] = endpoints;
  const std::string pubkey = text_of(updater, "pubkey", "plugins updater");
  for (const std::string& e : endpoints) {
    const bool https = e.rfind("https://", 0) == 0;
    if (!https && (release || !is_loopback_http(e)))
      fail("update endpoint " + e + " must use https" + (release ? "" : " (plain http only on loopback)"));
  }
  if (!endpoints.empty() || !pubkey.empty()) check_updater_key(pubkey);

  // Policy.
  std::ostringstream csp_code;
  if (!csp.is_object() || csp.empty()) fail("security.json csp must be an object of directives");
  for (const auto& [name, sources] : csp.items()) {
    for (char ch : name)
      if (!((ch >= 'a' && ch <= 'z') || ch == '-')) fail("security.json csp: bad directive name " + name);
    const auto list = texts_of(sources, "csp " + name);
    for (const std::string& s : list) check_csp_token(s, "csp " + name);
    csp_code << "      {" << cpp_string(name) << ", " << string_list(list) << "},\n";
  }

  // Permissions.
  const Json& perms = member(security, "permissions", "security.json");
  const auto windows = texts_of(member(perms, "windows", "permissions"), "permissions windows");
  std::vector<std::string> keys;
  for (const auto& [plugin, commands] : member(perms, "plugins", "permissions").items())
    for (const std::string& command : texts_of(commands, "permissions " + plugin))
      keys.push_back("plugin:" + plugin + "|" + command);
  std::sort(keys.begin(), keys.end());
  if (std::adjacent_find(keys.begin(), keys.end()) != keys.end())
    fail("security.json: a permission is listed twice");
  const Json& opener = member(member(security, "scopes", "security.json"), "opener", "scopes");
  const auto opener_allow = texts_of(member(opener, "allow", "scopes opener"), "opener allow");
  const auto opener_deny = texts_of(member(opener, "deny", "scopes opener"), "opener deny");

  // Windows.
  const Json& window_list = member(member(app, "app", "app.json"), "windows", "app.json app");
  if (!window_list.is_array() || window_list.empty()) fail("app.json app.windows must list the windows");
  // The shell opens the first window as the main window.
  if (window_list[0].contains("label") && window_list[0]["label"] != "main")
    fail("app.json app.windows[0] must be the window \"main\"");
  std::string windows_code;
  for (std::size_t i = 0; i < window_list.size(); ++i)
    windows_code += emit_window(window_list[i], "app.json app.windows[" + std::to_string(i) + "]");

  // Icon.
  const std::string icon_file = text_of(member(app, "app", "app.json"), "defaultWindowIcon", "app.json app");
  const Image icon = decode_png(config_dir / icon_file);

  const Json& package = member(app, "package", "app.json");
  const Json& build = member(app, "build", "app.json");
  const Json& bundle = member(app, "bundle", "app.json");
  const std::string version = text_of(app, "version", "app.json");

  std::ostringstream cpp;
  cpp << "// Generated by context_gen from config/; do not edit.\n"
      << "#include \"context/app_context.h\"\n\n#include <cstdint>\n#include <utility>\n\n"
      << "namespace quorvel::context {\nnamespace {\n";
  cpp << "const std::uint8_t kDefaultWindowIcon[] = {";
  for (std::size_t i = 0; i < icon.rgba.size(); ++i)
    cpp << (i % 16 == 0 ? "\n    " : " ") << static_cast<int>(icon.rgba[i]) << ",";
  cpp << "\n};\n";
  cpp << "const std::string_view kPermissionKeys[] = {\n";
  for (const std::string& k : keys) cpp << "    " << cpp_string(k) << ",\n";
  cpp << "};\n}  // namespace\n\n";
  cpp << "const std::string_view SHELL_OPEN_PATTERN = " << cpp_string(shell_open) << ";\n";
  cpp << "const std::string_view UPDATE_MANIFEST_URL = "
      << cpp_string(endpoints.empty() ? "" : endpoints.front()) << ";\n";
  cpp << "const std::string_view UPDATER_PUBLIC_KEY = " << cpp_string(pubkey) << ";\n";
  cpp << "const std::span<const std::uint8_t> DEFAULT_WINDOW_ICON{kDefaultWindowIcon};\n\n";
  cpp << "namespace detail {\n\nvoid fill_generated(AppContext& c) {\n";
  cpp << "  c.identity = Identity{" << cpp_string(text_of(app, "productName", "app.json")) << ", "
      << semver_literal(version, "app.json version") << ", "
      << cpp_string(text_of(app, "identifier", "app.json")) << "};\n";
  cpp << "  c.package = PackageInfo{" << cpp_string(text_of(package, "name", "package")) << ", "
      << semver_literal(text_of(package, "version", "package"), "package version") << ", "
      << string_list(texts_of(member(package, "authors", "package"), "package authors")) << ", "
      << cpp_string(text_of(package, "description", "package")) << ", "
      << cpp_string(text_of(package, "packageName", "package")) << "};\n";
  cpp << windows_code;
  cpp << "  c.build = BuildLocations{" << cpp_string(text_of(build, "devUrl", "build")) << ", "
      << cpp_string(text_of(build, "frontendDist", "build")) << "};\n";
  cpp << "  c.bundle = BundleSettings{"
      << string_list(texts_of(member(bundle, "icon", "bundle"), "bundle icon")) << ", "
      << cpp_string(text_of(member(bundle, "macOS", "bundle"), "minimumSystemVersion", "bundle macOS"))
      << ", " << cpp_string(text_of(member(bundle, "iOS", "bundle"), "minimumSystemVersion", "bundle iOS"))
      << "};\n";
  cpp << "  c.schemes = ShellSchemes{" << cpp_string(app_scheme) << ", " << cpp_string(asset_scheme) << ", "
      << cpp_string(ipc_scheme) << ", " << cpp_string(app_origin) << ", " << cpp_string(ipc_origin) << "};\n";
  cpp << "  c.plugins.raw = Json::parse(" << cpp_string(plugins.dump()) << ");\n";
  cpp << "  c.plugins.deep_link_schemes = " << string_list(schemes_list) << ";\n";
  cpp << "  // The pattern was compiled once when this file was generated.\n"
      << "  c.plugins.shell_open = "
         "ShellOpenPattern::compile(SHELL_OPEN_PATTERN).value_or(ShellOpenPattern());\n";
  cpp << "  c.plugins.updater = UpdaterSettings{" << string_list(endpoints)
      << ", std::string(UPDATER_PUBLIC_KEY)};\n";
  cpp << "  c.csp.directives = {\n" << csp_code.str() << "  };\n";
  cpp << "  c.permissions = PermissionTable(kPermissionKeys, " << string_list(windows) << ");\n";
  cpp << "  c.opener_scope = OpenerScope{" << string_list(opener_allow) << ", " << string_list(opener_deny)
      << "};\n";
  cpp << "  c.default_window_icon = WindowIcon{" << icon.width << ", " << icon.height
      << ", DEFAULT_WINDOW_ICON};\n";
  cpp << "}\n\n}  // namespace detail\n}  // namespace quorvel::context\n";

  const fs::path tmp = output.string() + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << cpp.str();
    if (!f) fail("cannot write " + tmp.string());
  }
  std::error_code ec;
  fs::rename(tmp, output, ec);
  if (ec) fail("cannot write " + output.string() + ": " + ec.message());
  return 0;
}
