namespace quarn {}
