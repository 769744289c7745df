-- A chat line under the login panel in the rich text's markup: a link to the release notes and an inline
-- coin. The coin goes into the gap once the text has its mesh; a click on the link prints its id.
local ChatLine = {}

local rich, coin

function ChatLine.Show(parent)
  local go = Engine.GameObject.New("ChatLine")
  local rect = go:AddComponent(Engine.RectTransform)
  rect:SetParent(parent, false)
  rect.sizeDelta = Engine.Vector2.New(620, 34)
  rect.anchoredPosition = Engine.Vector2.New(0, -200)
  rich = go:AddComponent(HarlGame.ImageText)
  rich.fontSize = 22
  rich.alignment = Engine.TextAnchor.MiddleCenter
  rich.text = "系统: 新版本上线 {3|1|【更新说明】|#ffcc00|0|1|x} 登录送 {2|1|40|20|0|-4|coin} ×100"
  rich:AddListener(function(_, _, id) print(string.format("[demo] chat link %d clicked", id)) end, nil)

  local coinGo = Engine.GameObject.New("Coin")
  coin = coinGo:AddComponent(Engine.RectTransform)
  coin:SetParent(rect, false)
  coin.pivot = Engine.Vector2.New(0, 0)
  coin.sizeDelta = Engine.Vector2.New(40, 20)
  coinGo:AddComponent(Engine.UI.Image).color = Engine.Color.New(1, 0.78, 0.2, 1)
  coinGo:SetActive(false)
end

function ChatLine.Update()
  if coin == nil or coin.gameObject.activeSelf then return end
  local gap = rich.imageParseInfoList:Get(0)
  if gap.position.x == 0 and gap.position.y == 0 then return end  -- no mesh yet
  coin.anchoredPosition = Engine.Vector2.New(gap.position.x, gap.position.y)
  coin.gameObject:SetActive(true)
end

return ChatLine
