// The runner under node sees node's environment (BV_ASSETS_DIR and the
// other variables the desktop runner reads).
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  for (var name in process.env) ENV[name] = process.env[name];
});
