// A localStorage for tests under node, which has none: the browser's
// synchronous API over a Map. With $PADDOCK_LOCALSTORAGE_FILE set it starts
// from that JSON file and writes it after every change, so a second run of
// the program is a page reload. `globalThis.paddockStorageQuota` (characters
// in names plus values, like a browser's count) makes setItem throw
// QuotaExceededError past it.
(function () {
  if (typeof globalThis.localStorage !== 'undefined') return;
  var fs = (typeof require === 'function') ? require('fs') : null;
  var file = (typeof process === 'object' && process.env) ? process.env.PADDOCK_LOCALSTORAGE_FILE : '';
  var items = new Map();
  if (file && fs && fs.existsSync(file)) {
    var saved = JSON.parse(fs.readFileSync(file, 'utf8'));
    Object.keys(saved).forEach(function (k) { items.set(k, String(saved[k])); });
  }
  function save() {
    if (!file || !fs) return;
    var out = {};
    items.forEach(function (v, k) { out[k] = v; });
    fs.writeFileSync(file, JSON.stringify(out));
  }
  function used() {
    var n = 0;
    items.forEach(function (v, k) { n += k.length + v.length; });
    return n;
  }
  globalThis.localStorage = {
    get length() { return items.size; },
    key: function (i) { return i >= 0 && i < items.size ? Array.from(items.keys())[i] : null; },
    getItem: function (k) { k = String(k); return items.has(k) ? items.get(k) : null; },
    setItem: function (k, v) {
      k = String(k); v = String(v);
      var quota = globalThis.paddockStorageQuota;
      if (typeof quota === 'number') {
        var after = used() - (items.has(k) ? k.length + items.get(k).length : 0) + k.length + v.length;
        if (after > quota) {
          var e = new Error('The quota has been exceeded.');
          e.name = 'QuotaExceededError';
          throw e;
        }
      }
      items.set(k, v);
      save();
    },
    removeItem: function (k) { items.delete(String(k)); save(); },
    clear: function () { items.clear(); save(); }
  };
})();
