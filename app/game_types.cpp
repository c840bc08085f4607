// Anchors the game's object library; every behaviour registers itself beside its class.
